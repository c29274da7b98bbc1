-- The demo's sound: the sound set "demo_sfx" of the bundled package, played at
-- start-up on a speaker of its own, and once more through the audio manager's
-- effect source. Without the package (no built-in folder) there is nothing to play.
local M = {}

function M.Start()
  local speaker = Engine.GameObject.Create("Speaker")
  local source = speaker:AddComponent("AudioSource")
  local player = speaker:AddComponent("SoeSetPlayer")
  player:LoadImmediate("demo_sfx")
  local set = player.soeSet
  if set == nil then
    ULog("demo: no sound set")
    return
  end
  player:Play("click")
  AudioManager.PlaySoe(set[0], 0.5)
  ULog("demo: sound", set.Count, set[0].length > 0, tostring(source.isPlaying))
end

return M
