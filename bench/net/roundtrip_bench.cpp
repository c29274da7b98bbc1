// Request/response round trips over loopback TCP: the net client against the devserver
// (its built-in echo), and beside it a raw Boost.Asio echo of the same framed bytes.
// Latency is reported as the median of single round trips; throughput with 1000
// requests in flight. The RawClient variants put the devserver behind a hand-framing
// blocking client, to show the server's share alone. Each of our benchmarks also reports its ratio to the anchor that
// ran just before it (latency: ours / anchor; throughput: ours / anchor).
#include <benchmark/benchmark.h>

#include <boost/asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apps/devserver/config.h"
#include "apps/devserver/server.h"
#include "platform/engine/log.h"
#include "platform/net/client.h"
#include "platform/net/protocol.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kInFlight = 1000;

// A typical small request: a task serial and a short payload.
net::DataObjectPtr Request(int tid) {
  auto p = net::DataObject::Make();
  p->PutInt("tid", tid);
  p->PutUtfString("func", "buy");
  p->PutUtfString("dat", "(12,3,10203,@out);");
  return p;
}

double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// --- the anchor: an Asio echo server on its own thread, a blocking client ----------

class AsioEcho {
 public:
  AsioEcho() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
    thread_ = std::thread([this] { io_.run(); });
    socket_.connect(acceptor_.local_endpoint());
    socket_.set_option(tcp::no_delay(true));
  }
  ~AsioEcho() {
    io_.stop();
    thread_.join();
  }
  // Writes the bytes and reads as many back.
  void RoundTrip(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& back) {
    asio::write(socket_, asio::buffer(bytes));
    back.resize(bytes.size());
    asio::read(socket_, asio::buffer(back));
  }

 private:
  struct Session : std::enable_shared_from_this<Session> {
    explicit Session(tcp::socket s) : socket(std::move(s)) { socket.set_option(tcp::no_delay(true)); }
    void Read() {
      socket.async_read_some(asio::buffer(data), [self = shared_from_this()](boost::system::error_code ec, size_t n) {
        if (ec) return;
        asio::async_write(self->socket, asio::buffer(self->data, n),
                          [self](boost::system::error_code e, size_t) {
                            if (!e) self->Read();
                          });
      });
    }
    tcp::socket socket;
    std::array<uint8_t, 64 * 1024> data{};
  };
  void Accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket s) {
      if (!ec) std::make_shared<Session>(std::move(s))->Read();
      Accept();
    });
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  asio::io_context clientIo_;
  tcp::socket socket_{clientIo_};
};

// The framed bytes our client sends for one request.
std::vector<uint8_t> Framed(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i)
    if (!net::FrameMessage(net::MakeExtension("echo", Request(i + 1)), {}, bytes).empty())
      throw std::runtime_error("cannot frame");
  return bytes;
}

// --- ours: the net client logged in to an in-process devserver --------------------

class Session {
 public:
  Session() {
    engine::Log::SetConsoleLevel(engine::Log::Level::Error);
    orlith::devserver::ConfigResult config = orlith::devserver::ParseConfig(
        R"({"listen": {"tcp": 0}, "zones": [{"name": "game"}]})", ".");
    if (!config.config) throw std::runtime_error(config.error);
    server_ = std::make_unique<orlith::devserver::GameServer>(*config.config, [](const std::string&) {});
    std::string error;
    if (!server_->Start(error)) throw std::runtime_error(error);
    client_ = std::make_unique<net::Client>(false);
    client_->AddEventListener(net::ClientEventType::ExtensionResponse, [this](const net::ClientEvent&) { ++replies_; });
    client_->AddEventListener(net::ClientEventType::Connection, [this](const net::ClientEvent& e) {
      if (e.success) client_->Login("game", "bench", "", net::DataObject::Make());
    });
    client_->AddEventListener(net::ClientEventType::Login, [this](const net::ClientEvent&) { loggedIn_ = true; });
    client_->Connect("127.0.0.1", server_->Listeners().front().port);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!loggedIn_) {
      client_->ProcessEvents();
      if (Clock::now() > deadline) throw std::runtime_error("no login");
    }
  }
  // Sends `count` requests, then pumps until every reply has arrived.
  void RoundTrips(int count) {
    long want = replies_ + count;
    for (int i = 0; i < count; ++i) client_->SendExtension("echo", Request(i + 1));
    while (replies_ < want) client_->ProcessEvents();
  }

 private:
  std::unique_ptr<orlith::devserver::GameServer> server_;
  std::unique_ptr<net::Client> client_;
  long replies_ = 0;
  bool loggedIn_ = false;
};

// The devserver behind a blocking raw client that frames by hand: the server's own
// share, without the client library's threads and events.
class RawClient {
 public:
  RawClient() {
    engine::Log::SetConsoleLevel(engine::Log::Level::Error);
    orlith::devserver::ConfigResult config = orlith::devserver::ParseConfig(
        R"({"listen": {"tcp": 0}, "zones": [{"name": "game"}]})", ".");
    if (!config.config) throw std::runtime_error(config.error);
    server_ = std::make_unique<orlith::devserver::GameServer>(*config.config, [](const std::string&) {});
    std::string error;
    if (!server_->Start(error)) throw std::runtime_error(error);
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->Listeners().front().port));
    socket_.set_option(tcp::no_delay(true));
    std::vector<uint8_t> hello;
    (void)net::FrameMessage(net::MakeHandshake(), {}, hello);
    (void)net::FrameMessage(net::MakeLogin({"game", "raw", "", net::DataObject::Make()}), {}, hello);
    asio::write(socket_, asio::buffer(hello));
    ReadFrames(2);
  }
  // Writes the bytes (`count` framed requests) and reads `count` framed replies.
  void RoundTrips(const std::vector<uint8_t>& bytes, int count) {
    asio::write(socket_, asio::buffer(bytes));
    ReadFrames(count);
  }

 private:
  void ReadFrames(int count) {
    while (count > 0) {
      // Counted where they lie: a copy of each reply would be this client's cost, not the server's.
      while (count > 0 && reader_.NextView()) --count;
      if (count == 0) break;
      std::span<uint8_t> room = reader_.Prepare(64 * 1024);
      size_t n = socket_.read_some(asio::buffer(room.data(), room.size()));
      reader_.Commit(n);
    }
  }

  std::unique_ptr<orlith::devserver::GameServer> server_;
  asio::io_context io_;
  tcp::socket socket_{io_};
  net::FrameReader reader_;
};

double gAnchorMedianUs = 0;
double gAnchorRate = 0;

void BM_RoundTrip_AsioEcho(benchmark::State& state) {
  AsioEcho echo;
  std::vector<uint8_t> bytes = Framed(1), back;
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    echo.RoundTrip(bytes, back);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  gAnchorMedianUs = Median(us);
  state.counters["median_us"] = gAnchorMedianUs;
}

void BM_RoundTrip_Devserver(benchmark::State& state) {
  Session session;
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    session.RoundTrips(1);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  double median = Median(us);
  state.counters["median_us"] = median;
  if (gAnchorMedianUs > 0) state.counters["ratio_to_asio"] = median / gAnchorMedianUs;
}

void BM_RoundTrip_DevserverRawClient(benchmark::State& state) {
  RawClient client;
  std::vector<uint8_t> bytes = Framed(1);
  std::vector<double> us;
  for (auto _ : state) {
    auto start = Clock::now();
    client.RoundTrips(bytes, 1);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  double median = Median(us);
  state.counters["median_us"] = median;
  if (gAnchorMedianUs > 0) state.counters["ratio_to_asio"] = median / gAnchorMedianUs;
}

void BM_Pipelined_AsioEcho(benchmark::State& state) {
  AsioEcho echo;
  std::vector<uint8_t> bytes = Framed(kInFlight), back;
  auto start = Clock::now();
  for (auto _ : state) echo.RoundTrip(bytes, back);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * kInFlight);
  gAnchorRate = static_cast<double>(state.iterations()) * kInFlight / seconds;
}

void BM_Pipelined_Devserver(benchmark::State& state) {
  Session session;
  auto start = Clock::now();
  for (auto _ : state) session.RoundTrips(kInFlight);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * kInFlight);
  if (gAnchorRate > 0)
    state.counters["ratio_to_asio"] = static_cast<double>(state.iterations()) * kInFlight / seconds / gAnchorRate;
}

void BM_Pipelined_DevserverRawClient(benchmark::State& state) {
  RawClient client;
  std::vector<uint8_t> bytes = Framed(kInFlight);
  auto start = Clock::now();
  for (auto _ : state) client.RoundTrips(bytes, kInFlight);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * kInFlight);
  if (gAnchorRate > 0)
    state.counters["ratio_to_asio"] = static_cast<double>(state.iterations()) * kInFlight / seconds / gAnchorRate;
}

// Real time: the work happens on the I/O threads as much as on this one. With
// ORLITH_BENCH_ITERATIONS set, each runs that many iterations instead, so an
// instruction count (count_roundtrip_instructions.sh) repeats run after run.
void Timed(benchmark::internal::Benchmark* b) {
  b->UseRealTime();
  if (const char* n = std::getenv("ORLITH_BENCH_ITERATIONS")) {
    b->Iterations(std::max(1L, std::atol(n)));
  } else {
    b->MinTime(1.0);
  }
}
BENCHMARK(BM_RoundTrip_AsioEcho)->Apply(Timed);
BENCHMARK(BM_RoundTrip_Devserver)->Apply(Timed);
BENCHMARK(BM_RoundTrip_DevserverRawClient)->Apply(Timed);
BENCHMARK(BM_Pipelined_AsioEcho)->Apply(Timed);
BENCHMARK(BM_Pipelined_Devserver)->Apply(Timed);
BENCHMARK(BM_Pipelined_DevserverRawClient)->Apply(Timed);

}  // namespace
