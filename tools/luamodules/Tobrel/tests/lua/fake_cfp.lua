-- A fake CFP behind the six access functions: registers, the two pin words,
-- scripted results and errors, and a log of every call in order.
fake = {
  regs = {},        -- register address -> value (a register never set reads 0)
  ctrl = 0,         -- control pin word
  alarm = 0,        -- alarm pin word
  ctrl_status = 0,  -- status of read_ctrl
  connect_result = 0,
  read_fail = {},   -- address -> status, or a function run in place of the read
  write_fail = {},  -- address -> status
  log = {},
}

local function note(text)
  fake.log[#fake.log + 1] = text
  fake.thread = coroutine.running()
end

-- How many calls in the log start with the text.
function fake.count(prefix)
  local n = 0
  for _, entry in ipairs(fake.log) do
    if entry:sub(1, #prefix) == prefix then n = n + 1 end
  end
  return n
end

function connect(port)
  note("connect " .. tostring(port))
  return fake.connect_result
end

function read_mdio(address)
  note(string.format("read %04X", address))
  local fail = fake.read_fail[address]
  if type(fail) == "function" then return fail() end
  if fail then return 0, fail end
  return fake.regs[address] or 0, 0
end

function write_mdio(address, value)
  note(string.format("write %04X %04X", address, value))
  local fail = fake.write_fail[address]
  if fail then return fail end
  fake.regs[address] = value
  return 0
end

function read_ctrl()
  note("read_ctrl")
  return fake.ctrl, fake.ctrl_status
end

function write_ctrl(word)
  note(string.format("write_ctrl %08X", word))
  fake.ctrl = word
  return 0
end

function read_alarm()
  note("read_alarm")
  return fake.alarm, 0
end

-- Prints the values on one line, separated by blanks.
function show(...)
  local texts = {}
  for i = 1, select("#", ...) do texts[i] = tostring((select(i, ...))) end
  print(table.concat(texts, " "))
end
