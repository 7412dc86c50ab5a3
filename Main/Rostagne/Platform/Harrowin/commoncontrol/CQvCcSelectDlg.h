// The select window: one touch button per choice (up to 50, ids 4141 to
// 4190) in a grid sized to the longest label, centred over the main window
// and kept in the work area. A click on an enabled item writes its index
// into the answer and ends the window with 1; Escape or the close box end
// it with 0 and leave the index unwritten.
#pragma once

#include "AmIf.h"
#include "CQvButtons.h"
#include "CQvDialog.h"

#include <QFont>
#include <QRect>

#include <array>
#include <string>

class CQvCcSelectDlg : public CQvDialog
{
  public:
    static constexpr uint32_t kTemplateId = 4026;
    static constexpr int kFirstItemId = 4141;
    static constexpr int kItemCount = 50;
    static constexpr int kLineLimit = 250;

    explicit CQvCcSelectDlg(QWidget *parent);

    // 0 when either pointer is null; else dwParamID copied into the answer
    // and the modal run: 1 when an item was chosen, else 0.
    int32_t Run(QVSELECTWINDOWINFO *request, QVSELECTWINDOWRESULT *result);

    // The line limit of a request: nMaxLabelLength, 0 or above 250 giving 250.
    static int LineLimit(int32_t maxLabelLength);
    // A text cut to limit bytes plus "..." when longer, never inside a
    // UTF-8 character.
    static std::string CutLine(const std::string &text, int limit);
    // The label lines of an item text: split at the first "\n" past position
    // 0, each line cut to the limit.
    static std::array<std::string, 2> LabelLines(const char *text, int limit);
    // The button width for the widest label line in pixels: whole steps of
    // 35 above it, at least 70.
    static int ButtonWidthFor(int widestLine);

    // What the window laid out (valid once it is shown).
    CQvTouchButton *Item(int index) const { return m_items[static_cast<std::size_t>(index)]; }
    const std::string &LabelLine(int index, int line) const
    {
        return m_lines[static_cast<std::size_t>(index)][static_cast<std::size_t>(line)];
    }
    int ButtonWidth() const { return m_buttonWidth; }
    int TitleMargin() const { return m_titleMargin; }
    const QFont &MeasureFont() const { return m_boldFont; }

  protected:
    void OnInitDialog() override;
    void done(int result) override;

  private:
    void Choose(int index);
    QRect MainWindowRect() const;

    QVSELECTWINDOWINFO *m_request = nullptr;
    QVSELECTWINDOWRESULT *m_result = nullptr;
    std::array<CQvTouchButton *, kItemCount> m_items{};
    std::array<std::array<std::string, 2>, kItemCount> m_lines;
    QFont m_boldFont;
    int m_buttonWidth = 0;
    int m_titleMargin = 0;
    bool m_chosen = false;
};
