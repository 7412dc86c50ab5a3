// The Ethernet application's Qt Widgets library: its window, sheets and
// dialogs are the other sources of this folder.
namespace ethernet
{
namespace ui
{
const char *LibraryName()
{
    return "ethernet_ui";
}
} // namespace ui
} // namespace ethernet
