"""The desktop session's manager (XSMP) and the program: a checkpoint (a save-yourself
without shutdown, whose commit-data request Qt passes on) leaves the program running; the
end of the session (save-yourself with shutdown, then die) ends it the orderly way with 0.
The session manager is a small one made here over libSM, driving a real program on a
private X server."""

import ctypes
import select
import time

from e2e_support import Session, check, run_test, wait_until

_ice = ctypes.CDLL("libICE.so.6")
_sm = ctypes.CDLL("libSM.so.6")

SmPointer = ctypes.c_void_p
SmsConn = ctypes.c_void_p
IceConn = ctypes.c_void_p
IceListenObj = ctypes.c_void_p

HostAuthProc = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p)
RegisterProc = ctypes.CFUNCTYPE(ctypes.c_int, SmsConn, SmPointer, ctypes.c_char_p)
SaveDoneProc = ctypes.CFUNCTYPE(None, SmsConn, SmPointer, ctypes.c_int)
CloseProc = ctypes.CFUNCTYPE(None, SmsConn, SmPointer, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p))
AnyProc = ctypes.CFUNCTYPE(None, SmsConn, SmPointer)
SetPropsProc = ctypes.CFUNCTYPE(None, SmsConn, SmPointer, ctypes.c_int, ctypes.c_void_p)


class _Slot(ctypes.Structure):
    _fields_ = [("callback", ctypes.c_void_p), ("manager_data", SmPointer)]


class SmsCallbacks(ctypes.Structure):
    _fields_ = [(name, _Slot) for name in (
        "register_client", "interact_request", "interact_done", "save_yourself_request",
        "save_yourself_phase2_request", "save_yourself_done", "close_connection", "set_properties",
        "delete_properties", "get_properties")]


NewClientProc = ctypes.CFUNCTYPE(ctypes.c_int, SmsConn, SmPointer, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(SmsCallbacks), ctypes.POINTER(ctypes.c_char_p))

_sm.SmsInitialize.argtypes = [ctypes.c_char_p, ctypes.c_char_p, NewClientProc, SmPointer, HostAuthProc,
                              ctypes.c_int, ctypes.c_char_p]
_sm.SmsGenerateClientID.restype = ctypes.c_void_p
_sm.SmsGenerateClientID.argtypes = [SmsConn]
_sm.SmsRegisterClientReply.argtypes = [SmsConn, ctypes.c_void_p]
_sm.SmsSaveYourself.argtypes = [SmsConn, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
_sm.SmsSaveComplete.argtypes = [SmsConn]
_sm.SmsDie.argtypes = [SmsConn]
_ice.IceListenForConnections.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.POINTER(IceListenObj)),
                                         ctypes.c_int, ctypes.c_char_p]
_ice.IceComposeNetworkIdList.restype = ctypes.c_char_p
_ice.IceComposeNetworkIdList.argtypes = [ctypes.c_int, ctypes.POINTER(IceListenObj)]
_ice.IceGetListenConnectionNumber.argtypes = [IceListenObj]
_ice.IceSetHostBasedAuthProc.argtypes = [IceListenObj, HostAuthProc]
_ice.IceAcceptConnection.restype = IceConn
_ice.IceAcceptConnection.argtypes = [IceListenObj, ctypes.POINTER(ctypes.c_int)]
_ice.IceConnectionNumber.argtypes = [IceConn]
_ice.IceProcessMessages.argtypes = [IceConn, ctypes.c_void_p, ctypes.c_void_p]

IOErrorProc = ctypes.CFUNCTYPE(None, IceConn)
_ice.IceSetIOErrorHandler.argtypes = [IOErrorProc]

SM_SAVE_BOTH = 2  # Qt asks for committed data only when global data is to be saved
SM_INTERACT_STYLE_NONE = 0


class SessionManager:
    """One client at a time: registers it and records what it answers."""

    def __init__(self):
        self.events = []
        self.client = None
        self.conns = []
        # Kept referenced: libSM calls them for the manager's whole life.
        self._accept_any = HostAuthProc(lambda host: 1)
        self._register = RegisterProc(self._on_register)
        self._save_done = SaveDoneProc(lambda conn, data, ok: self.events.append("save-done"))
        self._close = CloseProc(lambda conn, data, n, reasons: self.events.append("closed"))
        self._ignore = AnyProc(lambda conn, data: None)
        self._ignore_props = SetPropsProc(lambda conn, data, n, props: None)
        self._new_client = NewClientProc(self._on_new_client)
        # ICE's own handler would end this test process when the client goes away.
        self._io_error = IOErrorProc(lambda conn: self.events.append("io-error"))
        _ice.IceSetIOErrorHandler(self._io_error)
        error = ctypes.create_string_buffer(256)
        check(_sm.SmsInitialize(b"korvalen-test", b"1", self._new_client, None, self._accept_any, 256, error),
              "SmsInitialize: %s" % error.value)
        count = ctypes.c_int()
        self._listen = ctypes.POINTER(IceListenObj)()
        check(_ice.IceListenForConnections(ctypes.byref(count), ctypes.byref(self._listen), 256, error),
              "IceListenForConnections: %s" % error.value)
        self._listeners = [self._listen[i] for i in range(count.value)]
        for obj in self._listeners:
            _ice.IceSetHostBasedAuthProc(obj, self._accept_any)
        self.address = _ice.IceComposeNetworkIdList(count.value, self._listen).decode()

    def _on_new_client(self, conn, data, mask, callbacks, failure):
        self.client = conn
        cb = callbacks.contents
        for name in ("interact_request", "interact_done", "save_yourself_phase2_request", "get_properties"):
            getattr(cb, name).callback = ctypes.cast(self._ignore, ctypes.c_void_p)
        cb.save_yourself_request.callback = ctypes.cast(self._ignore, ctypes.c_void_p)
        cb.register_client.callback = ctypes.cast(self._register, ctypes.c_void_p)
        cb.save_yourself_done.callback = ctypes.cast(self._save_done, ctypes.c_void_p)
        cb.close_connection.callback = ctypes.cast(self._close, ctypes.c_void_p)
        cb.set_properties.callback = ctypes.cast(self._ignore_props, ctypes.c_void_p)
        cb.delete_properties.callback = ctypes.cast(self._ignore_props, ctypes.c_void_p)
        mask[0] = (1 << 10) - 1
        return 1

    def _on_register(self, conn, data, previous):
        _sm.SmsRegisterClientReply(conn, _sm.SmsGenerateClientID(conn))
        self.events.append("registered")
        return 1

    def pump(self, until, timeout):
        """Serves the socket until `until()` holds; False when the time is up."""
        deadline = time.monotonic() + timeout
        while not until():
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            fds = {_ice.IceGetListenConnectionNumber(o): ("listen", o) for o in self._listeners}
            fds.update({_ice.IceConnectionNumber(c): ("conn", c) for c in self.conns})
            ready, _, _ = select.select(list(fds), [], [], min(left, 0.2))
            for fd in ready:
                kind, obj = fds[fd]
                if kind == "listen":
                    status = ctypes.c_int()
                    conn = _ice.IceAcceptConnection(obj, ctypes.byref(status))
                    if conn:
                        self.conns.append(conn)
                elif _ice.IceProcessMessages(obj, None, None) != 0:  # closed or failed
                    self.conns.remove(obj)
        return True

    def save_yourself(self, shutdown):
        _sm.SmsSaveYourself(self.client, SM_SAVE_BOTH, int(shutdown), SM_INTERACT_STYLE_NONE, 0)


class ManagedSession(Session):
    """A Session whose program is a client of the session manager, on X11."""

    session_manager = None

    def base_env(self, with_display=True):
        env = super().base_env(with_display)
        if self.session_manager:
            env["SESSION_MANAGER"] = self.session_manager
        env["QT_QPA_PLATFORM"] = "xcb"
        return env


def body(argv):
    program, data_dir, artefacts = argv
    with ManagedSession(program, data_dir, artefacts, "session_end") as s:
        s.start_x()
        url = s.start_feed_server()
        s.write_profile(url, [213], run=True, period=10)
        manager = SessionManager()
        s.session_manager = manager.address
        proc = s.start_program()
        check(manager.pump(lambda: "registered" in manager.events, 15),
              "the program did not register with the session manager (ended with %s)" % proc.poll())
        check(wait_until(lambda: s.city_files() == ["city213.txt"] or None, 15), "the program wrote nothing")

        # A checkpoint: Qt asks the program to commit its data; it must go on running.
        manager.save_yourself(shutdown=False)
        check(manager.pump(lambda: set(manager.events) & {"save-done", "closed", "io-error"}, 15),
              "no answer to the checkpoint")
        check(manager.events == ["registered", "save-done"], "the checkpoint went wrong: %s" % manager.events)
        _sm.SmsSaveComplete(manager.client)

        # The end of the session: save with shutdown, then die. Answering the second save
        # shows that the checkpoint left it running.
        manager.events.clear()
        manager.save_yourself(shutdown=True)
        check(manager.pump(lambda: set(manager.events) & {"save-done", "closed", "io-error"}, 15),
              "no answer to the save before the end")
        check(manager.events[0] == "save-done" and proc.poll() is None,
              "the program was gone before the session ended: %s, code %s" % (manager.events, proc.poll()))
        _sm.SmsDie(manager.client)
        manager.pump(lambda: proc.poll() is not None, 10)
        check(proc.poll() == 0, "the end of the session ended the program with %s" % proc.poll())


if __name__ == "__main__":
    run_test(body)
