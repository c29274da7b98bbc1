-- chat {text}: the text goes to every other user as a "chat" event; the sender gets an
-- empty reply. "whisper" {to, text} goes to one user by name and says whether it arrived.
devserver.on('chat', function(cmd, p, user)
  for _, u in ipairs(devserver.users()) do
    if u.id ~= user.id then devserver.push(u.id, 'chat', {from = user.name, text = p.text}) end
  end
  return {}
end)

devserver.on('whisper', function(cmd, p, user)
  return {delivered = devserver.push(p.to, 'chat', {from = user.name, text = p.text, private = true})}
end)

-- kickme {code}: ends the caller's own session with a reason code, for trying the client's
-- disconnect handling.
devserver.on('kickme', function(cmd, p, user)
  devserver.kick(user.id, p.code or 1)
end)
