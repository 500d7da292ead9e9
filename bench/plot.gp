# Latency and throughput against message size, from the benchmark's CSV.
#   gnuplot -e "csv='build/bench/bench-mingw-i686.csv'; png='build/bench/bench-mingw-i686.png'" bench/plot.gp
set datafile separator ','
set terminal pngcairo size 1400,560 font ",10" noenhanced
set output png
set logscale x 2
set xrange [48:90000]
set xtics ("64" 64, "4 KiB" 4096, "65526" 65526)
set xlabel 'message size (bytes)'
set key top left
set grid
platform = system(sprintf("awk -F, 'NR > 1 && $1 !~ /^host/ { print $1; exit }' '%s'", csv))
set multiplot layout 1,2 title sprintf('VexlorProcMsgHelper benchmark, %s (median, bars from min to max)', platform)

# One measurement of the Windows run (the native cipher rows carry a platform of host-...).
rows(g, m) = sprintf("< awk -F, '$1 !~ /^host/ && $2 == \"%s\" && $3 == \"%s\"' '%s'", g, m, csv)

set title 'round trip (the peer echoes)'
set ylabel 'microseconds'
set logscale y
plot rows('raw', 'round trip') using 4:6:7:8 with yerrorlines title 'raw pipe', \
     rows('raw+ciph', 'round trip') using 4:6:7:8 with yerrorlines title 'raw pipe with cipher', \
     rows('raw+hop', 'round trip') using 4:6:7:8 with yerrorlines title 'raw pipe, delivered on the host thread', \
     rows('channel', 'round trip') using 4:6:7:8 with yerrorlines title 'channel (DLL)'

set title 'throughput'
set ylabel 'MB/s of message bytes'
plot rows('cipher', 'Encrypt') using 4:6:7:8 with yerrorlines title 'Encrypt', \
     rows('cipher', 'Decrypt') using 4:6:7:8 with yerrorlines title 'Decrypt', \
     rows('cipher', 'bare TeaEncryptBlock chain') using 4:6:7:8 with yerrorlines dt 2 title 'bare TeaEncryptBlock chain', \
     rows('cipher', 'bare TeaDecryptBlock chain') using 4:6:7:8 with yerrorlines dt 2 title 'bare TeaDecryptBlock chain', \
     rows('raw', 'one-way throughput') using 4:6:7:8 with yerrorlines lw 2 title 'raw pipe one-way', \
     rows('raw+ciph', 'one-way throughput') using 4:6:7:8 with yerrorlines lw 2 title 'raw pipe with cipher one-way', \
     rows('raw+hop', 'one-way throughput') using 4:6:7:8 with yerrorlines lw 2 title 'raw pipe, host thread, one-way', \
     rows('channel', 'one-way throughput') using 4:6:7:8 with yerrorlines lw 2 title 'channel one-way'
unset multiplot
