// A minimal X session manager for the end-to-end tests: it speaks the real session
// management protocol (libSM over ICE) with the clients that connect, as a desktop's
// session manager does, and is driven line by line from its standard input:
//   save       a "save yourself" as at the end of the session (save both, shutdown,
//              any interaction)
//   save-only  a "save yourself" as during the session (save local, no shutdown)
//   checkpoint a "save yourself" as a desktop's checkpoint (save both, no shutdown): Qt
//              asks the program to commit its data only when global data is to be saved
//   die        "die" to every client
// It prints, one line each, what it sees: first "SESSION_MANAGER=<ids>", then
// "registered", "save-done <0|1>", "closed" and "eof" (its input ended). A client that asks
// to interact is let at once; one that asks for phase 2 gets it at once. A save that is
// not the session's end is completed ("save complete") once the client is done, as a
// desktop's session manager does.

#include <X11/SM/SMlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> clients;      // registered
std::vector<IceConn> connections;  // accepted, registered or not
bool ending = false;               // the end of the session has been asked for: no save completes then

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
  char* id = SmsGenerateClientID(conn);
  const Status ok = SmsRegisterClientReply(conn, id);
  std::free(id);
  if (previousId != nullptr) std::free(previousId);
  clients.push_back(conn);
  Report("registered");
  // As a desktop's session manager does with a client new to the session.
  SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
  return ok;
}

void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void Phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
  Report(std::string("save-done ") + (success ? "1" : "0"));
  if (!ending) SmsSaveComplete(conn);
}

void Drop(IceConn ice) {
  for (SmsConn conn : std::vector<SmsConn>(clients)) {
    if (SmsGetIceConnection(conn) != ice) continue;
    SmsCleanUp(conn);
    std::erase(clients, conn);
  }
  std::erase(connections, ice);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  Report("closed");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  Drop(SmsGetIceConnection(conn));
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  callbacks->register_client.callback = RegisterClient;
  callbacks->interact_request.callback = InteractRequest;
  callbacks->interact_done.callback = InteractDone;
  callbacks->save_yourself_request.callback = SaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = Phase2Request;
  callbacks->save_yourself_done.callback = SaveYourselfDone;
  callbacks->close_connection.callback = CloseConnection;
  callbacks->set_properties.callback = SetProperties;
  callbacks->delete_properties.callback = DeleteProperties;
  callbacks->get_properties.callback = GetProperties;
  return 1;
}

// Only local clients reach this private listener: no authentication beyond that.
// The host name stays libICE's to free.
Bool AnyLocalHost(char*) { return True; }

void Command(const std::string& line) {
  if (line == "save") ending = true;
  for (SmsConn conn : std::vector<SmsConn>(clients)) {
    if (line == "save") SmsSaveYourself(conn, SmSaveBoth, True, SmInteractStyleAny, False);
    if (line == "save-only") SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    if (line == "checkpoint") SmsSaveYourself(conn, SmSaveBoth, False, SmInteractStyleNone, False);
    if (line == "die") SmsDie(conn);
  }
}

}  // namespace

int main() {
  // A client that has gone away is reported as "closed" when written to, not the end of this peer.
  ::signal(SIGPIPE, SIG_IGN);
  char error[256] = {};
  if (!SmsInitialize("korvalen-test", "1.0", NewClient, nullptr, AnyLocalHost, sizeof error, error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyLocalHost);
  char* ids = IceComposeNetworkIdList(count, listeners);
  Report(std::string("SESSION_MANAGER=") + ids);
  std::free(ids);

  std::string pending;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({0, POLLIN, 0});
    for (int i = 0; i < count; ++i) fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    const std::vector<IceConn> open = connections;
    for (IceConn ice : open) fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) return 1;

    size_t at = 0;
    if (fds[at++].revents != 0) {
      char buffer[256];
      const ssize_t got = ::read(0, buffer, sizeof buffer);
      if (got <= 0) {
        Report("eof");
        return 0;
      }
      pending.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
        Command(pending.substr(0, end));
    }
    for (int i = 0; i < count; ++i, ++at) {
      if (fds[at].revents == 0) continue;
      IceAcceptStatus status;
      IceConn ice = IceAcceptConnection(listeners[i], &status);
      if (ice != nullptr) connections.push_back(ice);
    }
    for (IceConn ice : open) {
      if (fds[at++].revents == 0) continue;
      if (std::find(connections.begin(), connections.end(), ice) == connections.end()) continue;
      const IceProcessMessagesStatus result = IceProcessMessages(ice, nullptr, nullptr);
      if (result == IceProcessMessagesIOError) {
        Drop(ice);
      } else if (result == IceProcessMessagesConnectionClosed &&
                 std::find(connections.begin(), connections.end(), ice) != connections.end()) {
        // libICE has closed and freed it already.
        for (SmsConn conn : std::vector<SmsConn>(clients))
          if (SmsGetIceConnection(conn) == ice) std::erase(clients, conn);
        std::erase(connections, ice);
        Report("closed");
      }
    }
  }
}
