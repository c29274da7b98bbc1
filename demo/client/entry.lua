-- The demo's entry script: the host runs it once the state has started. It reads
-- the globals the host defines, builds a small scene through the engine bindings,
-- stores callbacks on LUA_M, starts the server session when a devserver is named,
-- brings up the platform SDK, starts a worker state and a pooled coroutine, plays a
-- short sound from the bundled package, shows the rich graphics of another, fills a
-- battle map, replaces a component atlas, then walks the hero over a few frames in a
-- coroutine and asks the application to quit once the session is done.
-- Beside the carousels a wrap view of 10,000 rows scrolls; the effect widgets
-- (particles, multi texture, copy, script-filled quads) draw on a panel of their own.
-- On top a window opens from a package, a message box asks and the answer closes it.
local format = string.format
local cjson = require "cjson"
local world = require "game.world"
local session = require "game.session"
local platform = require "game.platform"
local threads = require "game.threads"
local sound = require "game.sound"
local rich = require "game.rich"
local battle = require "game.battle"
local screen = require "game.screen"
local widgets = require "game.widgets"
local atlas = require "game.atlas"
local carousel = require "game.carousel"
local rows = require "game.rows"
local particle = require "game.particle"
local effects = require "game.effects"
local windows = require "game.windows"

ULog("demo: entry", format("E2022=%s EN_SKIP=%d ADR=%s DEBUG=%s", tostring(E2022), EN_SKIP, tostring(ADR),
  tostring(DEBUG)))

local scene = world.Build()
local hero = scene.hero
ULog("demo: hero at", tostring(hero.transform.localPosition), "under", hero.transform.parent.name)
ULog("demo: camera rect", tostring(scene.camera.rect))
ULog("demo: badge", format("local (%g, %g)", scene.badge.localX, scene.badge.localY),
  "in", tostring(scene.panel.rect))

-- The device environment and the checksum of the utility library.
local runs = ENV.GetPersistInt("demo.runs") + 1
ENV.SetPersistInt("demo.runs", runs)
ULog("demo: run", runs, "language", ENV.GetLanguage())
ULog("demo: crc32", format("%08x", Zorv.Security.CRC32.Calc("123456789", 0, 0)))
-- The canvas helpers' script table: a spring's share of the way, a 32-bit colour
-- product, a region and back.
ULog("demo: uimath", format("spring %.4f", UIMath.SpringLerp(10, 0.1)),
  tostring(UIMath.Color32Multi(Color.New(200 / 255, 100 / 255, 50 / 255, 1), Color.New(0.5, 0.5, 0.5, 1))),
  tostring(UIMath.RectRegion(UIMath.MinMaxRect(Vector4.New(1, 2, 4, 8)))))
ULog("demo: json", cjson.encode({ frame = Engine.Time.frameCount, screen = { Engine.Screen.width, Engine.Screen.height } }))

-- Bindings report bad calls as Lua errors.
local ok, message = pcall(function() return hero.transform:GetChild(3) end)
ULog("demo: caught", tostring(ok), message)

LUA_M.OnQuit = function() ULog("demo: OnQuit") end
LUA_M.OnDispose = function() ULog("demo: OnDispose") end
LUA_M.OnFocus = function(focused) ULog("demo: focus", tostring(focused)) end

session.Start()
platform.Start()
threads.Start()
sound.Start()
rich.Start()
battle.Start()
screen.Start()
widgets.Start()
atlas.Start()
carousel.Start()
rows.Start()
particle.Start()
effects.Start()
windows.Start()

coroutine.start(function()
  for step = 1, 3 do
    coroutine.wait(0.1)
    hero.transform.localX = hero.transform.localX + 1
    ULog("demo: step", step, "frame", Engine.Time.frameCount, "x", hero.transform.localX)
  end
  coroutine.waitforendofframe()
  Engine.Object.Destroy(hero)
  coroutine.step()
  ULog("demo: hero gone", tostring(Engine.GameObject.Find("World/Hero") == nil))
  -- The session runs on the frame clock, which the client paces to wall time: ten
  -- seconds of it at most.
  local deadline = Engine.Time.realtimeSinceStartup + 10
  while not (session.finished and threads.Finished()) and Engine.Time.realtimeSinceStartup < deadline do
    coroutine.step()
  end
  while not windows.finished and Engine.Time.realtimeSinceStartup < deadline do
    coroutine.step()
  end
  ULog("demo: done, quitting")
  Engine.Application.Quit()
end)

ULog("demo: entry done")
