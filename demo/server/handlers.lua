-- The demo's server side, run by the devserver (scripts/demo starts it with this
-- folder as its handlers). Function calls arrive as the command "com" with the
-- function's name under "func" and its call text under "dat".
local prices = { buy = 100 }

devserver.on('com', function(cmd, p, user)
  local price = prices[p.func]
  if not price then return { ret = 404, msg = 'no function ' .. tostring(p.func) } end
  devserver.log(user.name .. ' calls ' .. p.func .. p.dat)
  return { dat = 'paid ' .. price }
end)

devserver.on('notify', function(cmd, p, user)
  devserver.push(user.name, 'notice', { text = 'welcome, ' .. user.name })
  return {}
end)
