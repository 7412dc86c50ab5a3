// The mapping diagram: a left-to-right tree of push buttons joined by lines.
// Every node owns one button in the diagram's parent window; a group lays its
// children out in a column to its right, and the parent's paint handler
// draws the connections, the short texts over them and the dashed boxes.
// Touching an end node (a leaf) selects it.
#pragma once

#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QWidget;

class CQvMapNode
{
  public:
    static constexpr int kGap = 50;
    static constexpr int kButtonHeight = 45;
    static constexpr int kRowPitch = 65;
    static constexpr int kFirstLeafId = 3000;
    static constexpr int kFirstGroupId = 3500;

    explicit CQvMapNode(std::string name = {}) : Name(std::move(name)) {}
    virtual ~CQvMapNode();
    CQvMapNode(const CQvMapNode &) = delete;
    CQvMapNode &operator=(const CQvMapNode &) = delete;

    virtual void Create(const QRect &rect) = 0;
    virtual void Layout() {}
    virtual void DrawLines(QPainter &) {}
    virtual QPushButton *GetButton() const { return button_; }
    virtual void AddChild(CQvMapNode *) {}
    virtual int CountRows() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void SetSelected(bool flag) { Selected = flag ? 1 : 0; }
    virtual int NextId() = 0;
    virtual bool SelectById(int id) = 0;
    virtual bool SelectByValue(int32_t value) = 0;
    virtual int32_t GetSelectedValue() const = 0;
    virtual void SetExpanded(bool) {}
    virtual bool HandleClick(int id) = 0;
    virtual int GetBottom() const;
    virtual int GetRight() const;
    virtual void MoveBy(int dx, int dy);
    virtual int GetLeft() const;
    virtual int GetTop() const;

    // The window the buttons are created in; geometry is in its client
    // coordinates.
    static QWidget *DiagramParent;
    // Every tree starts its button ids afresh (leaves from 3000, groups from
    // 3500), so any number of trees in a row keep the two ranges apart.
    static void RestartIds();
    static int NextLeafId;
    static int NextGroupId;

    std::string Name;
    uint8_t Stretch = 0;
    int32_t ChildWidth = 110;
    uint8_t Selected = 0;
    QFont Font;
    std::string Label;
    uint8_t DrawLine = 1;

  protected:
    // The button's window rectangle in DiagramParent coordinates.
    QRect ButtonRect() const;
    void MakeButton(const QRect &rect, bool visible, bool flat);

    QPointer<QPushButton> button_;
};

class CQvMapGroupNode : public CQvMapNode
{
  public:
    CQvMapGroupNode();
    explicit CQvMapGroupNode(std::string name);
    ~CQvMapGroupNode() override;

    void Create(const QRect &rect) override;
    void Layout() override;
    void DrawLines(QPainter &painter) override;
    void AddChild(CQvMapNode *node) override;
    int CountRows() const override;
    int GetHeight() const override;
    bool IsSelected() const override;
    void SetSelected(bool flag) override;
    int NextId() override { return NextGroupId++; }
    bool SelectById(int id) override;
    bool SelectByValue(int32_t value) override;
    int32_t GetSelectedValue() const override;
    void SetExpanded(bool flag) override { Expanded = flag ? 1 : 0; }
    bool HandleClick(int id) override;
    int GetBottom() const override;
    int GetRight() const override;
    void MoveBy(int dx, int dy) override;

    std::vector<CQvMapNode *> Children; // owned
    uint8_t Expanded = 1;
    uint8_t Expandable = 0;
    uint8_t Boxed = 0;
};

class CQvMapLeafNode : public CQvMapNode
{
  public:
    CQvMapLeafNode(std::string name, int32_t value);
    CQvMapLeafNode(std::string name, int32_t value, bool drawLine);

    void Create(const QRect &rect) override;
    int CountRows() const override { return 1; }
    int GetHeight() const override { return kButtonHeight; }
    bool IsSelected() const override { return Selected != 0; }
    int NextId() override { return NextLeafId++; }
    bool SelectById(int id) override;
    bool SelectByValue(int32_t value) override;
    int32_t GetSelectedValue() const override { return Selected != 0 ? Value : -1; }
    bool HandleClick(int) override { return false; }

    int32_t Value = 0;
};

// The command id of a diagram button (its creation id), -1 for another widget.
int MapButtonId(const QWidget *button);
