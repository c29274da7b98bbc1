/*
 * Drives the session store with clock values passed in as plain numbers, so nothing here waits for
 * real time. A session is created with a token, dropped when its connection is lost and taken back
 * with Resume, which trades the token for a fresh one. Tick forgets dropped sessions whose grace
 * has run out. The restart test saves with one store and loads the same file into another.
 */
#include "apps/devserver/sessions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

class SessionsTest : public ::testing::Test {
 protected:
  test::TempDir temp_{"devserver_sessions"};
  // Members are initialised in declaration order, so temp_ must stay above dir_, and dir_ above
  // file_.
  const std::filesystem::path dir_ = temp_.root();
  const std::filesystem::path file_ = dir_ / "sessions.json";
};

TEST(SessionToken, IsLongRandomAndHashedOneWay) {
  std::string a = NewToken(), b = NewToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // Known answer: SHA-256 of "abc".
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(SessionsTest, ResumesInsideTheGraceWithAFreshTokenOnly) {
  SessionStore store({}, 10);
  std::string token;
  Session& s = store.Create("alice", "game", 100, token);
  int64_t id = s.id;
  store.Drop(id, 100);
  std::string fresh;
  EXPECT_EQ(store.Resume("not-a-token", 105, fresh), nullptr);
  // Dropped at 100 with a grace of 10, so 110 is the last moment that still works. The failed try
  // with a wrong token just before must not have used the session up.
  Session* back = store.Resume(token, 110, fresh);  // exactly at the end of the grace
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->id, id);
  EXPECT_TRUE(back->live);
  EXPECT_NE(fresh, token);
  std::string again;
  EXPECT_EQ(store.Resume(token, 111, again), nullptr) << "a used token must not work twice";
  // A live session's token still resumes: its connection may not have seen the loss yet.
  EXPECT_NE(store.Resume(fresh, 111, again), nullptr);
}

TEST_F(SessionsTest, ForgetsASessionPastItsGrace) {
  SessionStore store({}, 10);
  std::string token, fresh;
  int64_t id = store.Create("bob", "game", 0, token).id;
  store.Drop(id, 0);
  // The grace ended at 0 + 10, so Resume must refuse at 10.5 even though no Tick has removed the
  // session yet.
  EXPECT_EQ(store.Resume(token, 10.5, fresh), nullptr);
  store.Tick(10.5);
  EXPECT_EQ(store.Find(id), nullptr);
  EXPECT_EQ(store.FindUser("game", "bob"), nullptr);
}

TEST_F(SessionsTest, LiveSessionsNeverExpire) {
  SessionStore store({}, 1);
  std::string token;
  int64_t id = store.Create("carol", "game", 0, token).id;
  store.Tick(1000);
  EXPECT_NE(store.Find(id), nullptr);
}

TEST_F(SessionsTest, FileCarriesSessionsAcrossARestartWithoutTheToken) {
  std::string token;
  int64_t id;
  {
    SessionStore store(file_, 10);
    std::string error;
    ASSERT_TRUE(store.Load(0, error)) << error;
    id = store.Create("dave", "game", 50, token).id;
    // The session is never dropped, so its grace after the restart counts from this save: it runs
    // to 62, which lets 61 resume below.
    store.Tick(52, true);  // the server was last seen alive at 52
  }
  EXPECT_EQ(test::ReadFile(file_).find(token), std::string::npos);
  {
    // Restarted inside the grace of the last save.
    SessionStore store(file_, 10);
    std::string error, fresh;
    ASSERT_TRUE(store.Load(61, error)) << error;
    Session* s = store.Resume(token, 61, fresh);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, id);
    EXPECT_EQ(s->user, "dave");
    std::string token2;
    EXPECT_GT(store.Create("erin", "game", 61, token2).id, id) << "ids are not handed out twice";
  }
  {
    SessionStore store(file_, 10);
    std::string error, fresh;
    // Even a save made by the second store at 61 would give a grace ending at 71, so nothing
    // survives to 200.
    ASSERT_TRUE(store.Load(200, error)) << error;
    EXPECT_TRUE(store.All().empty());
  }
}

TEST_F(SessionsTest, RefusesAMalformedFile) {
  const char* bad[] = {
      "{",
      "[]",
      R"({"savedAt": 1})",
      R"({"savedAt": 1, "sessions": [{"id": 1}]})",
      R"({"savedAt": 1, "sessions": [{"id": 1, "user": "a", "zone": "z", "tokenHash": "abc", "droppedAt": 1}]})",
      R"({"savedAt": 1, "sessions": [{"id": -1, "user": "a", "zone": "z", "tokenHash": "abc", "droppedAt": 1}]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it. Opening it also truncates the previous case.
    std::ofstream(file_) << text;
    SessionStore store(file_, 10);
    std::string error;
    EXPECT_FALSE(store.Load(1, error));
    EXPECT_NE(error.find("sessions.json"), std::string::npos) << error;
  }
}

TEST_F(SessionsTest, MissingFileIsAnEmptyStore) {
  SessionStore store(dir_ / "none.json", 10);
  std::string error;
  EXPECT_TRUE(store.Load(0, error));
  EXPECT_TRUE(store.All().empty());
}

}  // namespace
}  // namespace orlith::devserver
