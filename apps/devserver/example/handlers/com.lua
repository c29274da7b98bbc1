-- Function-call requests as the session sends them: command "com", the function name in
-- "func" and its arguments in "dat" as "(a,b,version,@out);".
local functions = {}
local gold = {}

function functions.ping(args, user)
  return {pong = true}
end

-- buy(price): spends gold from a purse of 100 per user.
function functions.buy(args, user)
  local price = tonumber(args[1])
  if not price or price < 0 then return {ret = 1, msg = 'bad price'} end
  local left = (gold[user.id] or 100) - price
  if left < 0 then return {ret = 2, msg = 'not enough gold'} end
  gold[user.id] = left
  return {gold = left}
end

devserver.on('com', function(cmd, p, user)
  local f = functions[p.func]
  if not f then return {ret = 404, msg = 'no function ' .. tostring(p.func)} end
  local inner = type(p.dat) == 'string' and p.dat:match('^%((.*)%);$')
  if not inner then return {ret = 400, msg = 'dat must read (arguments);'} end
  local args = {}
  for a in inner:gmatch('[^,]+') do args[#args + 1] = a end
  return f(args, user)
end)
