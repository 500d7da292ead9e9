// A Rust host of VexlorProcMsgHelper.dll through its flat API alone: a server and a client in
// one process connect, carry one message each way, learn each other's process id, close and are
// released; a failed send is told apart by its cause and its text. Prints
// "rust host: exchange complete" and exits 0 when every check held.
use std::ffi::{c_void, CStr};
use std::os::raw::c_char;
use std::process::exit;
use std::time::{Duration, Instant};

type Object = c_void;

#[repr(C)]
struct Callbacks {
    context: *mut c_void,
    on_connected: Option<extern "C" fn(*mut c_void, *mut Object)>,
    on_connect_failed: Option<extern "C" fn(*mut c_void, *mut Object, i32)>,
    on_disconnected: Option<extern "C" fn(*mut c_void, *mut Object)>,
    on_receive: Option<extern "C" fn(*mut c_void, *mut Object, i32, *const c_void)>,
}

#[repr(C)]
struct Msg {
    window: *mut c_void,
    message: u32,
    w_param: usize,
    l_param: isize,
    time: u32,
    x: i32,
    y: i32,
    spare: [u32; 2],
}

const PROC_MSG_OK: i32 = 0;
const PROC_MSG_NOT_SENT: i32 = 1;
const PROC_MSG_TOO_LONG: i32 = 21;
const PROC_MSG_NOT_CONNECTED: i32 = 22;
const PROC_MSG_MAX_MESSAGE_LENGTH: usize = 65526;

#[link(name = "VexlorProcMsgHelper")]
extern "C" {
    fn CreateServerProcMsgObject() -> *mut Object;
    fn CreateClientProcMsgObject() -> *mut Object;
    fn ReleaseServerProcMsgObject(server: *mut Object) -> i32;
    fn ReleaseClientProcMsgObject(client: *mut Object) -> i32;
    fn ProcMsgResultText(code: i32) -> *const c_char;
    fn ProcMsgServerInit(server: *mut Object) -> i32;
    fn ProcMsgServerCreatePipe(server: *mut Object, name: *mut c_char, size: u32) -> i32;
    fn ProcMsgServerWaitConnect(server: *mut Object) -> i32;
    fn ProcMsgServerClosePipe(server: *mut Object);
    fn ProcMsgServerSendData(server: *mut Object, length: i32, data: *const c_void) -> i32;
    fn ProcMsgServerAddCallbacks(server: *mut Object, callbacks: *const Callbacks) -> i32;
    fn ProcMsgServerClientProcessId(server: *mut Object) -> u32;
    fn ProcMsgClientInit(client: *mut Object) -> i32;
    fn ProcMsgClientConnect(client: *mut Object, name: *const c_char) -> i32;
    fn ProcMsgClientClosePipe(client: *mut Object);
    fn ProcMsgClientSendData(client: *mut Object, length: i32, data: *const c_void) -> i32;
    fn ProcMsgClientAddCallbacks(client: *mut Object, callbacks: *const Callbacks) -> i32;
    fn ProcMsgClientLastCause(client: *mut Object) -> i32;
    fn ProcMsgClientServerProcessId(client: *mut Object) -> u32;
}

#[link(name = "user32")]
extern "system" {
    fn PeekMessageA(msg: *mut Msg, window: *mut c_void, first: u32, last: u32, remove: u32) -> i32;
    fn DispatchMessageA(msg: *const Msg) -> isize;
}

// What one end saw.
#[derive(Default)]
struct EndLog {
    connected: u32,
    failed: u32,
    disconnected: u32,
    received: Vec<Vec<u8>>,
}

fn log_of<'a>(context: *mut c_void) -> &'a mut EndLog {
    unsafe { &mut *(context as *mut EndLog) }
}

extern "C" fn on_connected(context: *mut c_void, _object: *mut Object) {
    log_of(context).connected += 1;
}
extern "C" fn on_connect_failed(context: *mut c_void, _object: *mut Object, _code: i32) {
    log_of(context).failed += 1;
}
extern "C" fn on_disconnected(context: *mut c_void, _object: *mut Object) {
    log_of(context).disconnected += 1;
}
extern "C" fn on_receive(context: *mut c_void, _object: *mut Object, length: i32, data: *const c_void) {
    let bytes = unsafe { std::slice::from_raw_parts(data as *const u8, length as usize) };
    log_of(context).received.push(bytes.to_vec());
}

fn callbacks_for(log: &mut EndLog) -> Callbacks {
    Callbacks {
        context: log as *mut EndLog as *mut c_void,
        on_connected: Some(on_connected),
        on_connect_failed: Some(on_connect_failed),
        on_disconnected: Some(on_disconnected),
        on_receive: Some(on_receive),
    }
}

fn pump() {
    let mut msg: Msg = unsafe { std::mem::zeroed() };
    unsafe {
        while PeekMessageA(&mut msg, std::ptr::null_mut(), 0, 0, 1) != 0 {
            DispatchMessageA(&msg);
        }
    }
}

// Dispatches messages until done() holds, within 20 s.
fn pump_until(what: &str, mut done: impl FnMut() -> bool) {
    let start = Instant::now();
    while !done() {
        if start.elapsed() > Duration::from_secs(20) {
            fail(what);
        }
        pump();
        std::thread::sleep(Duration::from_millis(5));
    }
}

fn fail(what: &str) -> ! {
    println!("rust host: check failed: {}", what);
    exit(1);
}

fn check(holds: bool, what: &str) {
    if !holds {
        fail(what);
    }
}

fn text(code: i32) -> String {
    unsafe { CStr::from_ptr(ProcMsgResultText(code)) }.to_string_lossy().into_owned()
}

fn main() {
    let to_server = b"hello from the rust game";
    let to_client = b"hello from the rust launcher";
    let mut server_log = Box::new(EndLog::default());
    let mut client_log = Box::new(EndLog::default());
    let server_callbacks = callbacks_for(&mut server_log);
    let client_callbacks = callbacks_for(&mut client_log);
    unsafe {
        let server = CreateServerProcMsgObject();
        let client = CreateClientProcMsgObject();
        check(!server.is_null() && !client.is_null(), "both objects created");
        check(ProcMsgServerInit(server) == 1, "server Init");
        check(ProcMsgServerAddCallbacks(server, &server_callbacks) == 1, "server callbacks");
        let mut name = [0 as c_char; 32];
        check(ProcMsgServerCreatePipe(server, name.as_mut_ptr(), 32) == PROC_MSG_OK, "CreatePipe");
        check(ProcMsgServerWaitConnect(server) == 1, "WaitConnect");

        check(ProcMsgClientInit(client) == 1, "client Init");
        check(ProcMsgClientAddCallbacks(client, &client_callbacks) == 1, "client callbacks");
        check(ProcMsgClientConnect(client, name.as_ptr()) == 1, "Connect");
        check(client_log.connected == 1, "client OnConnected before Connect returned");
        pump_until("server OnConnected", || server_log.connected == 1);

        let me = std::process::id();
        check(ProcMsgServerClientProcessId(server) == me, "the server's client is this process");
        check(ProcMsgClientServerProcessId(client) == me, "the client's server is this process");

        check(ProcMsgClientSendData(client, to_server.len() as i32, to_server.as_ptr() as *const c_void)
                  == PROC_MSG_OK, "client SendData");
        check(ProcMsgServerSendData(server, to_client.len() as i32, to_client.as_ptr() as *const c_void)
                  == PROC_MSG_OK, "server SendData");
        pump_until("a message each way", || {
            server_log.received.len() == 1 && client_log.received.len() == 1
        });
        check(server_log.received[0] == to_server, "the server's message intact");
        check(client_log.received[0] == to_client, "the client's message intact");

        let long = vec![0u8; PROC_MSG_MAX_MESSAGE_LENGTH + 1];
        check(ProcMsgClientSendData(client, long.len() as i32, long.as_ptr() as *const c_void)
                  == PROC_MSG_NOT_SENT, "a message too long");
        check(ProcMsgClientLastCause(client) == PROC_MSG_TOO_LONG, "its cause");
        check(text(PROC_MSG_TOO_LONG).starts_with("too long"), "its text");

        ProcMsgClientClosePipe(client);
        pump_until("the server saw the client go", || server_log.disconnected == 1);
        check(ProcMsgClientSendData(client, 1, b"x".as_ptr() as *const c_void) == PROC_MSG_NOT_SENT,
              "send after close");
        check(ProcMsgClientLastCause(client) == PROC_MSG_NOT_CONNECTED, "its cause");
        ProcMsgServerClosePipe(server);
        check(server_log.failed == 0 && client_log.failed == 0, "no failed connection");

        check(ReleaseServerProcMsgObject(server) != 0, "server release");
        check(ReleaseClientProcMsgObject(client) != 0, "client release");
        pump();
    }
    println!("rust host: exchange complete");
}
