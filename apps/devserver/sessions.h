// apps/devserver/sessions.h
#pragma once
// Logged-in sessions and their resume tokens. A token is handed out once, at login;
// only its SHA-256 is kept (in memory and in the optional file), so neither a log
// nor the file holds anything that resumes a session. A dropped session may be
// resumed for the grace time; after that it is gone.
//
// The file lets sessions outlive a killed server: it is rewritten on every change
// and by Tick, and a restarted server counts a session that was live when the file
// was last written as dropped at that moment. A session's count of received requests
// changes with every request, so the file leaves it out: a session read back from it
// cannot say what it received.
//
// Times are seconds on the wall clock, passed in by the caller so tests choose them.
// Not locked: the server calls it under its own lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orlith::devserver {

struct Session {
  int64_t id = 0;
  std::string user;
  std::string zone;
  std::string tokenHash;  // hex SHA-256 of the resume token
  int64_t datagramKey = 0;  // names the session in its datagrams
  bool live = false;      // a connection carries it now
  double droppedAt = 0;   // when it lost its connection (not live)
  // The extension requests its connections have carried since login, for the client
  // to tell which of a dropped link's requests arrived. Not in the file: a session
  // read back from it has no count (`counted` false) until its next resume.
  int64_t received = 0;
  bool counted = true;
};

class SessionStore {
 public:
  SessionStore(std::filesystem::path file, double graceSeconds);

  // Reads the file when there is one; a missing file is an empty store. Sessions past
  // their grace are left out. False with `error` for an unreadable or malformed file.
  bool Load(double now, std::string& error);

  // A new live session; `token` receives its resume token. An empty user name
  // becomes "guest<id>".
  Session& Create(const std::string& user, const std::string& zone, double now, std::string& token);
  // The session of this token, live or dropped inside its grace, made live with a
  // fresh token (the old one stops working); nullptr when there is none. A session
  // still live is one whose old connection has not noticed its loss yet: the caller
  // closes that connection.
  Session* Resume(const std::string& token, double now, std::string& newToken);
  void Drop(int64_t id, double now);
  void Remove(int64_t id, double now);
  // Forgets sessions dropped longer than the grace ago; rewrites the file when one is
  // forgotten or when `saveAnyway`.
  void Tick(double now, bool saveAnyway = false);

  Session* Find(int64_t id);
  Session* FindUser(const std::string& zone, const std::string& user);
  std::vector<const Session*> All() const;

 private:
  void Save(double now);

  std::filesystem::path file_;
  double grace_;
  int64_t nextId_ = 1;
  std::map<int64_t, Session> sessions_;
};

// 32 random bytes as 64 hex digits.
std::string NewToken();
// Hex SHA-256 of the text.
std::string Sha256Hex(const std::string& text);

}  // namespace orlith::devserver
