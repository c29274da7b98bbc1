/*
 * Runs the server side of a client session: a connection is opened, handshaken, logged in or
 * resumed, then sends extension requests until it is closed, dropped or kicked. The transport
 * entry points lock mutex_, and connection messages pass Admit before a handler sees them. Three
 * pieces of state must agree: connections_ owns the peers, bound_ maps a session to its peer, and
 * sessions_ holds what outlives a connection. Losing a connection goes through sessions_.Drop and
 * leaves the session resumable, while logout and kick go through Remove and end it. Requests by
 * connection and by datagram meet in Extension, and Route carries the way back to Reply.
 */
#include "apps/devserver/server_core.h"

#include <fmt/core.h>
#include <rapidjson/document.h>

#include <cmath>

#include "platform/engine/log.h"
#include "platform/net/ws_codec.h"

namespace orlith::devserver {

namespace {

using net::MessageKind;

// Refusal codes of the server's own login checks; the zones' rules give their own.
constexpr int16_t kUnknownZone = 1;
constexpr int16_t kAlreadyLoggedIn = 2;
// Reason code a session ends with when its user logs in again elsewhere.
constexpr int kConflict = 11;
// "ret" of replies the server makes when it cannot run a request.
constexpr int32_t kRetBadRequest = 400;
constexpr int32_t kRetUnknownCommand = 404;
constexpr int32_t kRetHandlerFailed = 500;

// Wall time, not a steady clock: the session store writes these seconds to its file and compares
// them with the time after a restart.
double SystemSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Declared ahead because ObjectFromJson and FromJson call each other for nested values.
net::TypedValue FromJson(const rapidjson::Value& v);

// The caller must have checked that v is an object. Names are taken with their length, so a zero
// byte inside one does not cut it short.
net::DataObjectPtr ObjectFromJson(const rapidjson::Value& v) {
  auto object = net::DataObject::Make();
  for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
    object->Put(std::string_view(it->name.GetString(), it->name.GetStringLength()), FromJson(it->value));
  return object;
}

// Plain JSON of the configuration into typed values, the same way Lua values go.
net::TypedValue FromJson(const rapidjson::Value& v) {
  // The order of the number tests matters, since RapidJSON answers yes to IsInt64 and IsNumber for
  // a small integer too. As it stands 7 becomes Int, 3000000000 becomes Long, and 7.0 or an
  // integer too big for int64 becomes Double.
  if (v.IsBool()) return net::TypedValue::Bool(v.GetBool());
  if (v.IsInt()) return net::TypedValue::Int(v.GetInt());
  if (v.IsInt64()) return net::TypedValue::Long(v.GetInt64());
  if (v.IsNumber()) return net::TypedValue::Double(v.GetDouble());
  if (v.IsString()) {
    std::string s(v.GetString(), v.GetStringLength());
    // The length is counted in bytes: 65535 still gives a UtfString, 65536 gives a Text.
    return s.size() > 65535 ? net::TypedValue::Text(std::move(s)) : net::TypedValue::UtfString(std::move(s));
  }
  if (v.IsArray()) {
    auto array = net::DataArray::Make();
    for (const auto& item : v.GetArray()) array->Add(FromJson(item));
    return net::TypedValue::Array(std::move(array));
  }
  if (v.IsObject()) return net::TypedValue::Object(ObjectFromJson(v));
  return net::TypedValue::Null();
}

// Gives numbers of different widths one common type to compare. A bool is arithmetic in C++ but is
// left out here, so true never passes for 1; strings, arrays and objects give nullopt.
std::optional<double> AsNumber(const net::TypedValue& v) {
  return std::visit(
      [](const auto& x) -> std::optional<double> {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return static_cast<double>(x);
        else return std::nullopt;
      },
      v.value());
}

// Compares a rule's value with a login parameter. A missing parameter never matches, and text and
// flags match only their own type, so the text "5" does not satisfy the number 5.
bool Matches(const RuleValue& want, const net::TypedValue* have) {
  if (!have) return false;
  if (const auto* text = std::get_if<std::string>(&want)) {
    const std::string* s = have->Get<std::string>();
    return s && *s == *text;
  }
  if (const auto* flag = std::get_if<bool>(&want)) {
    const bool* b = have->Get<bool>();
    return b && *b == *flag;
  }
  std::optional<double> n = AsNumber(*have);
  if (!n) return false;
  if (const auto* whole = std::get_if<int64_t>(&want)) {
    // Two int64 values are compared exactly, because a double cannot tell large neighbours apart:
    // 9007199254740993 would turn into 9007199254740992. Other numeric types go through double, so
    // a wanted 5 matches 5.0 but not 5.5.
    if (const int64_t* l = have->Get<int64_t>()) return *l == *whole;
    return *n == static_cast<double>(*whole);
  }
  return *n == std::get<double>(want);
}

// The user name a login gives: its own, else the zone's user parameter.
std::string UserName(const Zone& zone, const net::LoginRequest& login) {
  // A zone without a user parameter takes the login's name as it is, even when it is empty.
  if (!login.user.empty() || zone.userKey.empty()) return login.user;
  const net::TypedValue* v = login.params->Get(zone.userKey);
  if (!v) return {};
  if (const std::string* s = v->Get<std::string>()) return *s;
  if (const int64_t* l = v->Get<int64_t>()) return std::to_string(*l);
  // Accepts only whole doubles, and only below 9.0e15, where each whole number still has an exact
  // double: 42.0 gives "42", while 42.5, NaN and infinity fall through to the empty name. An empty
  // name makes the session store assign a guest name.
  if (std::optional<double> n = AsNumber(*v); n && *n == std::floor(*n) && std::abs(*n) < 9.0e15)
    return std::to_string(static_cast<int64_t>(*n));
  return {};
}

// The first matching rule wins, so the order of zone.rules counts. A rule with neither user nor
// params matches any login and hides the rules after it. Null means no rule matched, which Login
// treats as accepted. The pointer refers into the zone's own list.
const LoginRule* Decide(const Zone& zone, const std::string& user, const net::LoginRequest& login) {
  for (const LoginRule& rule : zone.rules) {
    if (rule.user && *rule.user != user) continue;
    bool all = true;
    for (const auto& [key, value] : rule.params)
      if (!Matches(value, login.params->Get(key))) {
        all = false;
        break;
      }
    if (all) return &rule;
  }
  return nullptr;
}

// Gives a name as it stands and an id with a hash sign, so user id 7 reads "#7" in the control
// answer.
std::string Describe(const UserRef& user) {
  if (const auto* name = std::get_if<std::string>(&user)) return *name;
  return fmt::format("#{}", std::get<int64_t>(user));
}

}  // namespace

// The members after config_ read config_ and not the parameter, which has been moved from by then;
// this relies on config_ being declared first. The script actions capture this, which is why the
// class must not be copied or moved.
ServerCore::ServerCore(Config config, Clock clock)
    : config_(std::move(config)),
      clock_(clock ? std::move(clock) : Clock(SystemSeconds)),
      sessions_(config_.sessionFile, config_.graceSeconds),
      lua_(ScriptActions{
          [this](const UserRef& user, const std::string& command, net::DataObjectPtr params) {
            return Push(user, command, std::move(params));
          },
          [this](const UserRef& user, int code) {
            const Session* s = FindUser(user);
            return s && Kick(s->id, code);
          },
          [this] { return Users(); }}) {
  // Login data is parsed once per zone here, not at each login. Data that is not a JSON object,
  // including text that fails to parse, becomes an empty object.
  for (const Zone& zone : config_.zones) {
    rapidjson::Document doc;
    doc.Parse(zone.loginData.c_str());
    loginData_[zone.name] = doc.IsObject() ? ObjectFromJson(doc) : net::DataObject::Make();
  }
}

// Delayed replies use this object's mutex and silent_ flag from the timer thread. Members declared
// after timers_ are destroyed before it, so the thread is stopped while all of them still exist.
ServerCore::~ServerCore() { timers_.StopThread(); }

bool ServerCore::Load(std::string& error) {
  std::lock_guard lock(mutex_);
  // Without configured handlers the scripts are skipped. If they fail to load, the session file is
  // not read at all.
  if (!config_.handlers.empty() && !lua_.Load(config_.handlers, error)) return false;
  return sessions_.Load(Now(), error);
}

size_t ServerCore::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

ServerCore::Connection* ServerCore::Find(Peer* peer) {
  auto it = connections_.find(peer);
  return it == connections_.end() ? nullptr : &it->second;
}

bool ServerCore::OnOpen(const std::shared_ptr<Peer>& peer) {
  std::lock_guard lock(mutex_);
  // With a limit of 2, the third connection is refused. Nothing is stored for it, so a later
  // OnClose for that peer does nothing.
  if (connections_.size() >= config_.limits.maxConnections) {
    engine::Log::Warning(fmt::format("devserver: {} refused: {} connections is the limit", peer->Name(),
                                     config_.limits.maxConnections));
    return false;
  }
  // The map entry holds a shared pointer, which keeps the peer alive until the entry is erased.
  connections_[peer.get()] = Connection{peer};
  engine::Log::Info(fmt::format("devserver: {} connected", peer->Name()));
  return true;
}

void ServerCore::OnClose(const std::shared_ptr<Peer>& peer, const std::string& reason) {
  std::lock_guard lock(mutex_);
  Connection* c = Find(peer.get());
  // Drop, Kick, a refused handshake and a resume elsewhere erase the entry before they close the
  // peer. The transport's report then ends here and cannot touch a session that has moved to
  // another connection.
  if (!c) return;
  if (c->session) {
    // The grace period starts now. The session stays in the store, so the client can come back
    // with its token.
    sessions_.Drop(c->session, Now());
    bound_.erase(c->session);
  }
  engine::Log::Info(fmt::format("devserver: {} closed ({})", peer->Name(), reason));
  connections_.erase(peer.get());
}

void ServerCore::Reject(const std::shared_ptr<Peer>& peer, const std::string& reason) {
  std::lock_guard lock(mutex_);
  Drop(peer.get(), reason, net::kWsCloseInvalidPayload);
}

// Erases the connection entry, so a Connection pointer or reference the caller holds is dangling
// afterwards; callers return at once.
void ServerCore::Drop(Peer* peer, const std::string& reason, uint16_t code) {
  Connection* c = Find(peer);
  if (!c) return;
  engine::Log::Warning(fmt::format("devserver: dropping {}: {}", peer->Name(), reason));
  // The entry about to be erased may hold the last reference, and the peer is still needed for the
  // closing call.
  std::shared_ptr<Peer> keep = c->peer;
  if (c->session) {
    sessions_.Drop(c->session, Now());
    bound_.erase(c->session);
  }
  connections_.erase(peer);
  keep->CloseWithReason(code, reason);
}

ServerCore::Connection* ServerCore::Admit(const std::shared_ptr<Peer>& peer, MessageKind kind) {
  Connection* c = Find(peer.get());
  if (!c) return nullptr;
  // Tested before the handshake rule, so a silenced server does not even drop a client that breaks
  // the order; its connection just stays open without an answer.
  if (silent_) {
    engine::Log::Info(fmt::format("devserver: silent: {} from {} not answered", net::ToString(kind), peer->Name()));
    return nullptr;
  }
  if (!c->handshaken && kind != MessageKind::Handshake) {
    Drop(peer.get(), fmt::format("{} before the handshake", net::ToString(kind)), net::kWsCloseUnsupportedData);
    return nullptr;
  }
  return c;
}

void ServerCore::Received(const std::shared_ptr<Peer>& peer) {
  Connection* c = Find(peer.get());
  if (!c || !c->session) return;
  if (Session* s = sessions_.Find(c->session)) ++s->received;
}

void ServerCore::OnExtension(const std::shared_ptr<Peer>& peer, const net::ExtensionMessage& request) {
  std::lock_guard lock(mutex_);
  // Counting comes before Admit because Admit returns null while the server is silent, and those
  // requests must be in the count too.
  Received(peer);
  Connection* c = Admit(peer, MessageKind::Extension);
  if (!c || !LoggedIn(*c, peer)) return;
  Extension(c->session, request, Route{.peer = &peer});
}

// When this returns false, c refers to an erased entry and must not be used again.
bool ServerCore::LoggedIn(const Connection& c, const std::shared_ptr<Peer>& peer) {
  if (c.session) return true;
  Drop(peer.get(), "extension request before login", net::kWsCloseUnsupportedData);
  return false;
}

void ServerCore::OnMessage(const std::shared_ptr<Peer>& peer, const net::Message& m) {
  std::lock_guard lock(mutex_);
  // Counted before it is decoded, so a malformed request is in the count as well. The drop that
  // follows leaves the session resumable, and the client then gets a number that includes that
  // request.
  if (m.kind == MessageKind::Extension) Received(peer);
  Connection* c = Admit(peer, m.kind);
  if (!c) return;
  std::string reason;
  switch (m.kind) {
    case MessageKind::Handshake: Handshake(*c, m); return;
    case MessageKind::Login: Login(*c, m); return;
    case MessageKind::Logout: Logout(*c); return;
    case MessageKind::Resume: Resume(*c, m); return;
    case MessageKind::Ping: {
      // Everything this connection carried before the ping has been read by now.
      const Session* s = c->session ? sessions_.Find(c->session) : nullptr;
      // The count is sent only when the session has a reliable one; without a login the pong
      // carries none.
      peer->Send(net::MakePong({.received = s && s->counted ? std::optional<int64_t>(s->received) : std::nullopt}));
      return;
    }
    case MessageKind::Pong: return;
    case MessageKind::Extension: {
      // Login is checked before the body is decoded, so a request sent too early is reported as
      // such even if it is also malformed.
      if (!LoggedIn(*c, peer)) return;
      std::optional<net::ExtensionMessage> request = net::ReadExtension(m, &reason);
      if (!request) {
        Drop(peer.get(), reason, net::kWsCloseInvalidPayload);
        return;
      }
      Extension(c->session, *request, Route{.peer = &peer});
      return;
    }
    // Reached by the kinds that have no case above, such as replies that only the server sends.
    default:
      Drop(peer.get(), fmt::format("a client does not send {}", net::ToString(m.kind)), net::kWsCloseUnsupportedData);
      return;
  }
}

void ServerCore::Handshake(Connection& c, const net::Message& m) {
  std::string reason;
  std::optional<int32_t> version = net::ReadHandshake(m, &reason);
  if (!version) {
    Drop(c.peer.get(), reason, net::kWsCloseInvalidPayload);
    return;
  }
  net::HandshakeReply reply;
  reply.maxMessageSize = static_cast<int32_t>(config_.limits.maxMessageBytes);
  reply.countsRequests = true;
  // A version mismatch is answered with a refusal, so the client learns the reason, and then
  // closed with a plain Close. An unreadable handshake goes through Drop instead.
  if (*version != net::kProtocolVersion) {
    reply.refusal = fmt::format("protocol version {} is not {}", *version, net::kProtocolVersion);
    engine::Log::Warning(fmt::format("devserver: {} refused: {}", c.peer->Name(), reply.refusal));
    c.peer->Send(net::MakeHandshakeReply(reply));
    // Erasing the entry destroys c, so its peer is copied first and c is not used below.
    std::shared_ptr<Peer> keep = c.peer;
    connections_.erase(keep.get());
    keep->Close();
    return;
  }
  // From here on Admit lets other kinds of message through.
  c.handshaken = true;
  c.peer->Send(net::MakeHandshakeReply(reply));
}

void ServerCore::Login(Connection& c, const net::Message& m) {
  std::string reason;
  std::optional<net::LoginRequest> login = net::ReadLogin(m, &reason);
  if (!login) {
    Drop(c.peer.get(), reason, net::kWsCloseInvalidPayload);
    return;
  }
  // A refusal only sends a reply. The connection stays open and handshaken, so the client may try
  // again with another zone or user.
  auto refuse = [&](int16_t code, const std::string& message) {
    engine::Log::Info(fmt::format("devserver: {} login to \"{}\" refused: {} ({})", c.peer->Name(), login->zone,
                                  message, code));
    net::LoginReply reply;
    reply.errorCode = code;
    reply.errorMessage = message;
    c.peer->Send(net::MakeLoginReply(reply));
  };
  if (c.session) return refuse(kAlreadyLoggedIn, "Already logged in");
  const Zone* zone = config_.FindZone(login->zone);
  if (!zone) return refuse(kUnknownZone, fmt::format("Zone \"{}\" does not exist", login->zone));
  std::string user = UserName(*zone, *login);
  // The rules run before any older session is touched, so a refused login cannot end the session
  // the user already has.
  if (const LoginRule* rule = Decide(*zone, user, *login); rule && !rule->accept)
    return refuse(static_cast<int16_t>(rule->code), rule->message);

  double now = Now();
  // Logins without a name skip this search: each becomes a separate guest. For a named user the
  // search also finds a dropped session that is waiting to be resumed, and that one ends as well.
  // Kick erases another map entry, which leaves c valid.
  if (!user.empty()) {
    if (Session* old = sessions_.FindUser(zone->name, user)) {
      engine::Log::Info(fmt::format("devserver: {} logs in again; its older session ends", user));
      if (!Kick(old->id, kConflict)) sessions_.Remove(old->id, now);
    }
  }
  std::string token;
  // The plain token exists only in this local variable and in the reply; the store keeps its hash.
  // The reference s points into the store and stays valid until that session is erased.
  Session& s = sessions_.Create(user, zone->name, now, token);
  c.session = s.id;
  // The weak pointer stored here is what Push, Kick and Resume follow to reach the connection.
  bound_[s.id] = c.peer;
  engine::Log::Info(fmt::format("devserver: {} logged in as {} (#{}) to \"{}\"", c.peer->Name(), s.user, s.id,
                                zone->name));
  net::LoginReply reply;
  reply.accepted = true;
  reply.zone = zone->name;
  reply.user = s.user;
  reply.userId = static_cast<int32_t>(s.id);
  reply.resumeToken = token;
  reply.datagramKey = s.datagramKey;
  reply.data = loginData_[zone->name];
  c.peer->Send(net::MakeLoginReply(reply));
}

void ServerCore::Logout(Connection& c) {
  if (!c.session) {
    Drop(c.peer.get(), "logout without a login", net::kWsCloseUnsupportedData);
    return;
  }
  Session* s = sessions_.Find(c.session);
  // The zone is copied because Remove destroys the session, and the reply still needs the name.
  std::string zone = s ? s->zone : std::string();
  engine::Log::Info(fmt::format("devserver: {} logged out", s ? s->user : "?"));
  bound_.erase(c.session);
  sessions_.Remove(c.session, Now());
  // Back to the state before login: the connection stays handshaken and may log in or resume
  // again.
  c.session = 0;
  c.peer->Send(net::MakeLogoutReply(zone));
}

void ServerCore::Resume(Connection& c, const net::Message& m) {
  std::string reason;
  std::optional<std::string> token = net::ReadResume(m, &reason);
  if (!token) {
    Drop(c.peer.get(), reason, net::kWsCloseInvalidPayload);
    return;
  }
  net::ResumeReply reply;
  // A connection that already has a session is refused without looking up the token, so the token
  // is not used up.
  Session* s = c.session ? nullptr : sessions_.Resume(*token, Now(), reply.newToken);
  if (!s) {
    engine::Log::Info(fmt::format("devserver: {} resume refused", c.peer->Name()));
    c.peer->Send(net::MakeResumeReply(net::ResumeReply{}));
    // After a refused resume the connection stays open, and the client can fall back to a normal
    // login.
    return;
  }
  // A connection that has not noticed its loss yet gives way to the one resuming.
  if (std::shared_ptr<Peer> old = PeerOf(s->id); old && old.get() != c.peer.get()) {
    // Erased before it is closed, so the old peer's OnClose finds nothing. Otherwise it would drop
    // the session that has just been resumed.
    connections_.erase(old.get());
    old->Close();
  }
  c.session = s->id;
  bound_[s->id] = c.peer;
  reply.accepted = true;
  // Nothing the old connection carries from now on is read, so the count is final.
  // A session read back from the file cannot tell: its count starts again here.
  if (s->counted) {
    // Lets the client see what was lost: with 10 requests sent and 8 received, the last 2 did not
    // arrive.
    reply.received = s->received;
  } else {
    s->received = 0;
    s->counted = true;
  }
  engine::Log::Info(fmt::format("devserver: {} resumed {} (#{})", c.peer->Name(), s->user, s->id));
  c.peer->Send(net::MakeResumeReply(reply));
}

// Looks for the command among the Lua handlers first, then the heartbeat and the built-ins. A
// script can therefore replace echo, delay, silence or the heartbeat by defining a handler of that
// name.
void ServerCore::Extension(int64_t sessionId, const net::ExtensionMessage& request, const Route& route) {
  const Session* s = sessions_.Find(sessionId);
  if (!s) return;
  const std::string& command = request.command;
  const net::DataObject& params = *request.params;
  if (lua_.Has(command)) {
    // The handler may kick the very session it serves, which destroys s and the connection entry.
    // After this call only the outcome, the request and the route are used, and the last two
    // belong to the caller.
    LuaHandlers::Outcome outcome = lua_.Call(command, params, UserInfo{s->id, s->user, s->zone});
    if (!outcome.error.empty()) {
      engine::Log::Error(fmt::format("devserver: handler \"{}\" failed: {}", command, outcome.error));
      auto reply = net::DataObject::Make();
      reply->PutInt("ret", kRetHandlerFailed);
      reply->PutUtfString("msg", outcome.error.substr(0, 1000));
      Reply(route, command, params, std::move(reply));
    } else if (outcome.reply) {
      Reply(route, command, params, std::move(outcome.reply));
    }
    // A handler that gives neither an error nor a reply leaves the request unanswered; it does not
    // fall through to the built-ins.
    return;
  }
  if (command == config_.heartbeat) {
    // The empty object goes out with "ret" 0 and the request's "tid", if it has one, which Reply
    // adds.
    Reply(route, command, params, net::DataObject::Make());
    return;
  }
  if (command == "echo") {
    // The decoded request is ours alone: it goes back as the reply, with no copy.
    Reply(route, command, params, request.params);
    return;
  }
  if (command == "silence") return;
  if (command == "delay") {
    const net::TypedValue* ms = params.Get("ms");
    // A missing "ms" means no wait, while one that is not a number gives nullopt and a 400 reply.
    std::optional<double> wait = ms ? AsNumber(*ms) : std::optional<double>(0.0);
    // Written as a negated comparison so that NaN is refused along with negative numbers. The
    // upper limit itself is still allowed.
    if (!wait || !(*wait >= 0) || *wait > config_.limits.maxDelayMs) {
      auto reply = net::DataObject::Make();
      reply->PutInt("ret", kRetBadRequest);
      reply->PutUtfString("msg", fmt::format("delay: \"ms\" must be a number from 0 to {}", config_.limits.maxDelayMs));
      Reply(route, command, params, std::move(reply));
      return;
    }
    // The request belongs to the caller and may be gone when the timer fires, so its parameters
    // are copied.
    auto echo = std::make_shared<net::DataObject>(params);
    // The connection may be gone by then: the reply holds it weakly.
    std::weak_ptr<Peer> peer = route.peer ? *route.peer : nullptr;
    // Route only points at the caller's function, so the delayed reply needs its own copy.
    DatagramReply datagram = route.datagram ? *route.datagram : nullptr;
    // The due time is in seconds, so "ms" 250 is due 0.25 after Now(). The callback runs outside
    // this call, so it takes the lock itself and looks at silent_ again: a reply that falls due
    // during silence is discarded, not postponed.
    timers_.Add(Now() + *wait / 1000.0, [this, peer, datagram, command, echo] {
      std::lock_guard lock(mutex_);
      if (silent_) return;
      std::shared_ptr<Peer> live = peer.lock();
      if (!live && !datagram) return;
      // The route points at locals of the callback, which last until Reply returns.
      Reply(live ? Route{.peer = &live} : Route{.datagram = &datagram}, command, *echo,
            std::make_shared<net::DataObject>(*echo));
    });
    return;
  }
  engine::Log::Warning(fmt::format("devserver: {} sent an unknown command \"{}\"", s->user, command));
  auto reply = net::DataObject::Make();
  reply->PutInt("ret", kRetUnknownCommand);
  reply->PutUtfString("msg", fmt::format("unknown command \"{}\"", command));
  Reply(route, command, params, std::move(reply));
}

// Exactly one side of the route is expected to be set. The peer is tried first, and without one
// the datagram function is called unchecked.
void ServerCore::Reply(const Route& route, const std::string& command, const net::DataObject& request,
                       const net::DataObjectPtr& reply) {
  // The session matches replies to its tasks by "tid" and reads the result from "ret".
  // An echo replies with the request itself, which has its own "tid" already.
  if (reply.get() != &request) {
    // A request without "tid" gets a reply without one.
    if (const net::TypedValue* tid = request.Get("tid")) (void)reply->TryAdd("tid", *tid);
  }
  (void)reply->TryAdd("ret", net::TypedValue::Int(0));
  if (route.peer) {
    (*route.peer)->SendExtension(command, reply);
  } else {
    (*route.datagram)(net::MakeExtension(command, reply));
  }
}

// Null both for a session with no binding and for one whose peer object has already been
// destroyed.
std::shared_ptr<Peer> ServerCore::PeerOf(int64_t sessionId) const {
  auto it = bound_.find(sessionId);
  return it == bound_.end() ? nullptr : it->second.lock();
}

// Ends a session for good, so its token no longer resumes anything. It works without a connection
// too: a dropped session is simply removed. Pointers to that session are dangling afterwards.
bool ServerCore::Kick(int64_t sessionId, int code) {
  Session* s = sessions_.Find(sessionId);
  if (!s) return false;
  engine::Log::Info(fmt::format("devserver: kicking {} (#{}) with code {}", s->user, s->id, code));
  if (std::shared_ptr<Peer> peer = PeerOf(sessionId)) {
    // Nothing more from this connection is read: the count is final.
    peer->Send(net::MakeDisconnect(static_cast<uint8_t>(code),
                                   s->counted ? std::optional<int64_t>(s->received) : std::nullopt));
    // The notice is queued before Close, which lets it go out first. The entry goes before Close
    // as well, so the transport's OnClose changes nothing.
    connections_.erase(peer.get());
    peer->Close();
  }
  bound_.erase(sessionId);
  sessions_.Remove(sessionId, Now());
  return true;
}

// False for an unknown user and for one whose session has no connection; the message is not kept
// for a later resume.
bool ServerCore::Push(const UserRef& user, const std::string& command, net::DataObjectPtr params) {
  const Session* s = FindUser(user);
  std::shared_ptr<Peer> peer = s ? PeerOf(s->id) : nullptr;
  if (!peer) return false;
  peer->Send(net::MakeExtension(command, std::move(params)));
  return true;
}

// An id finds its session directly. A name is searched across zones in order of id, so with "ann"
// as sessions 3 and 8 in two zones, 3 is returned. Dropped sessions are found too.
const Session* ServerCore::FindUser(const UserRef& user) {
  if (const auto* id = std::get_if<int64_t>(&user)) return sessions_.Find(*id);
  for (const Session* s : sessions_.All())
    if (s->user == std::get<std::string>(user)) return s;
  return nullptr;
}

// Leaves out sessions that are only waiting to be resumed, unlike FindUser.
std::vector<UserInfo> ServerCore::Users() const {
  std::vector<UserInfo> users;
  for (const Session* s : sessions_.All())
    if (s->live) users.push_back(UserInfo{s->id, s->user, s->zone});
  return users;
}

// A datagram has no connection entry, so faulty ones are logged and ignored, with nothing to
// close. Requests arriving this way are not added to the session's received count, which covers
// only what its connection carried.
void ServerCore::OnDatagram(const net::Message& m, const DatagramReply& reply, const std::string& from) {
  std::lock_guard lock(mutex_);
  if (silent_) {
    engine::Log::Info(fmt::format("devserver: silent: {} from {} not answered", net::ToString(m.kind), from));
    return;
  }
  const Session* s = nullptr;
  // Without a key in the message no session is searched for, and s stays null.
  if (m.datagramKey)
    for (const Session* candidate : sessions_.All())
      if (candidate->live && candidate->datagramKey == *m.datagramKey) s = candidate;
  if (!s) {
    engine::Log::Warning(fmt::format("devserver: datagram from {} with no live session's key dropped", from));
    return;
  }
  std::string reason;
  switch (m.kind) {
    case MessageKind::DatagramInit: reply(net::MakeDatagramInitReply(true)); return;
    case MessageKind::Extension: {
      std::optional<net::ExtensionMessage> request = net::ReadExtension(m, &reason);
      if (!request) {
        engine::Log::Warning(fmt::format("devserver: datagram from {} dropped: {}", from, reason));
        return;
      }
      // The session was matched as live under the same lock, so Extension finds it again by id.
      Extension(s->id, *request, Route{.datagram = &reply});
      return;
    }
    case MessageKind::Ping: reply(net::MakePong()); return;
    default:
      engine::Log::Warning(fmt::format("devserver: datagram from {} dropped: {} is not sent by datagram", from,
                                       net::ToString(m.kind)));
  }
}

std::string ServerCore::Control(const ControlCommand& command) {
  std::lock_guard lock(mutex_);
  switch (command.kind) {
    case ControlCommand::Kind::Kick: {
      const Session* s = FindUser(command.user);
      if (!s) return fmt::format("error kick: no user {}", Describe(command.user));
      // Kick destroys the session, so the name for the answer line is copied first.
      std::string name = s->user;
      Kick(s->id, command.code);
      return fmt::format("ok kick {} {}", name, command.code);
    }
    case ControlCommand::Kind::Drop: {
      // The shared pointers are gathered first because clearing connections_ would release the
      // peers before they can be aborted.
      std::vector<std::shared_ptr<Peer>> peers;
      for (auto& [raw, c] : connections_) peers.push_back(c.peer);
      // One time for all sessions, so their grace periods end together. They stay resumable, as
      // after a real network failure.
      double now = Now();
      for (auto& [id, peer] : bound_) sessions_.Drop(id, now);
      bound_.clear();
      // Cleared before the aborts, so the OnClose calls that follow find no entry and do not drop
      // the sessions a second time.
      connections_.clear();
      for (auto& peer : peers) peer->Abort();
      engine::Log::Info(fmt::format("devserver: dropped {} connections", peers.size()));
      return fmt::format("ok drop {}", peers.size());
    }
    case ControlCommand::Kind::Silent:
      // Connections and sessions stay as they are; incoming messages are still read but not
      // answered until this is turned off.
      silent_ = command.on;
      return fmt::format("ok silent {}", command.on ? "on" : "off");
    default: return "error not a command of the game logic";
  }
}

void ServerCore::Tick() {
  std::lock_guard lock(mutex_);
  // While anyone is connected the file is saved even without changes, because its savedAt stands
  // in for the drop time of live sessions after a crash. With a grace of 60, a save at 1000 and a
  // restart at 1030, they have 30 seconds left; with a last save at 900 they would already have
  // expired.
  bool anyLive = !bound_.empty();
  sessions_.Tick(Now(), anyLive);
}

}  // namespace orlith::devserver
