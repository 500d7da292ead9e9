// Runs lifecycle sequences against the DLL in this process and reports each one.
//
//   lifecycle_host STEP...        one sequence, given as its step names; exit 0 when it passed
//   lifecycle_host --batch IN OUT the sequences of file IN, one a line, in turn, up to the first
//                                 that fails: what it left behind (the module-wide state among
//                                 it) would change the verdicts of the next ones. Exit 3 then.
//
// For each sequence OUT gets "run<TAB>SEQUENCE" before it starts and then
// "pass<TAB>MS<TAB>SEQUENCE" or "fail<TAB>MS<TAB>SEQUENCE<TAB>STEP<TAB>INVARIANT<TAB>DETAIL" (MS:
// how long it took), each line flushed as it is written, so a crash or a hang shows as a "run" line
// with no verdict after it.
#include "LifecycleWorld.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string VerdictLine(const LifecycleSequence& sequence, const LifecycleVerdict& v,
                        ULONGLONG ms) {
    const std::string head = std::to_string(ms) + "\t" + FormatSequence(sequence);
    if (v.passed)
        return "pass\t" + head;
    return "fail\t" + head + "\t" + std::to_string(v.step) + "\t" + v.invariant + "\t" + v.detail;
}

// Runs one sequence; its verdict line.
std::string RunOne(LifecycleWorld& world, const LifecycleSequence& sequence, bool* passed) {
    const ULONGLONG start = GetTickCount64();
    const LifecycleVerdict v = world.Run(sequence);
    *passed = v.passed;
    return VerdictLine(sequence, v, GetTickCount64() - start);
}

} // namespace

int main(int argc, char** argv) {
    ProcMsgLibrary library;
    if (!library.Loaded()) {
        std::fprintf(stderr, "lifecycle_host: VexlorProcMsgHelper.dll did not load\n");
        return 2;
    }
    LifecycleWorld world(library);
    // The first connection of a process makes what Wine keeps for good (its first pipe, thread
    // and window bookkeeping); a run of its own keeps that out of every measured one.
    LifecycleSequence warmUp;
    ParseSequence("S.listen C.connect pump S.send C.send pump C.close S.close", &warmUp);
    world.Run(warmUp);
    if (argc == 4 && std::strcmp(argv[1], "--batch") == 0) {
        std::ifstream in(argv[2]);
        FILE* out = std::fopen(argv[3], "w");
        if (!in || !out)
            return 2;
        std::string line;
        while (std::getline(in, line)) {
            LifecycleSequence sequence;
            if (!ParseSequence(line, &sequence) || sequence.empty())
                continue;
            std::fprintf(out, "run\t%s\n", line.c_str());
            std::fflush(out);
            bool passed = false;
            std::fprintf(out, "%s\n", RunOne(world, sequence, &passed).c_str());
            std::fflush(out);
            if (!passed) {
                std::fclose(out);
                return 3;
            }
        }
        std::fclose(out);
        return 0;
    }
    std::string text;
    for (int i = 1; i < argc; ++i)
        text += std::string(i > 1 ? " " : "") + argv[i];
    LifecycleSequence sequence;
    if (!ParseSequence(text, &sequence) || sequence.empty()) {
        std::fprintf(stderr, "lifecycle_host: unknown step in \"%s\"\n", text.c_str());
        return 2;
    }
    bool passed = false;
    std::printf("%s\n", RunOne(world, sequence, &passed).c_str());
    return passed ? 0 : 1;
}
