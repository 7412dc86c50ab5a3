-- The result report of one channel: the report variables the application
-- hands over, as a text file in the result folder, named after the folder
-- and the channel (report.file_path .. ".txt"). Lines end in CR LF, as in
-- the program's other reports.
--
-- Any failure raises an error, which the application records in
-- Log/ReportError.log; a file begun here is removed first.

local fields = {
    "module_name",
    "module_type",
    "unit_id",
    "installer_version",
    "directory",
    "file_name",
    "file_path",
}

if type(report) ~= "table" or type(report.file_path) ~= "string" or report.file_path == "" then
    error("no report to write")
end

local path = report.file_path .. ".txt"
local file, open_error = io.open(path, "wb")
if file == nil then
    error("cannot create " .. path .. ": " .. tostring(open_error))
end

local written, write_error = pcall(function()
    assert(file:write("[Report]\r\n"))
    for _, name in ipairs(fields) do
        local value = report[name]
        if value == nil then
            error("the report has no " .. name)
        end
        assert(file:write(name, "=", tostring(value), "\r\n"))
    end
end)
local closed, close_error = file:close()
if not written or not closed then
    os.remove(path)
    error("cannot write " .. path .. ": " .. tostring(written and close_error or write_error))
end
