// TuiMenuEx: the skinned cascading popup menu of the configuration window
// (the button function menu, the macro manager's menus).
//
// The items form a tree; every item carries an identifier derived from its
// place (top level n, below that parent * 100 + n). Each level is shown as
// its own popup window holding a column of row widgets, so the menu works
// with the pointer, the keyboard and screen readers. A click on a leaf
// reports the item's name and identifier with the function buffer of the
// window (see setFunctionManager).
#pragma once

#include <QBrush>
#include <QCursor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TuiMenuEx;
class TuiMenuItemEx;
class TuiMenuItemsEx;
class TuiMenuBox;
class TuiMenuBoxItem;
class TuiMenuPopup;

// Where a level opens relative to its target.
enum TvgPlacement {
    vgPlacementBottom, // below the target, left edges aligned
    vgPlacementRight,  // right of the target, top edges aligned
    vgPlacementMouse,  // at the pointer
};

// How the rows of a menu look. The defaults are those of a new menu; the
// window's menus take darkSkin() with their own font and row height.
struct TMenuParams {
    QBrush BGFill{Qt::black};
    QBrush BGBorderFill{Qt::NoBrush}; // outline of a level; none by default
    QBrush ItemNormalFill{Qt::black};
    QBrush ItemOverFill{Qt::black};
    QBrush ItemDownFill{Qt::black};
    QBrush ItemCheckFill{Qt::black};
    QBrush ItemExtenderFill{Qt::black};
    QBrush ItemFontFill{Qt::black};
    QFont ItemFont = defaultItemFont();
    int ItemHeight = 30;
    int ItemWidth = 0;
    bool ItemShowCheck = true;
    bool ItemAutoSize = true;
    QMargins BGMargins;
    int MenuTextPadding = 8;
    bool MenuShowCheckbox = false;
    bool MenuShowSelectedState = true;
    bool MenuShowSelectedCheckMark = true;
    int CustomWidth = 0;  // 0: not set
    int CustomHeight = 0; // 0: not set
    QCursor ItemCursor;

    static QFont defaultItemFont();
    // Black rows, light text, a red gradient under the pointer.
    static TMenuParams darkSkin();
};

// One menu item. Created only through TuiMenuItemsEx::Add.
class TuiMenuItemEx : public QObject
{
    Q_OBJECT

public:
    // Called instead of the menu's OnItemsClick when set.
    using ClickHandler = std::function<void(QObject *sender, const void *buffer, qint32 size)>;

    QString Name() const { return m_name; }
    // The untranslated caption; rows show its translation.
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QString Hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    QString Data() const { return m_data; }
    void setData(const QString &data) { m_data = data; }
    QString Description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }
    QString ShortDescription() const { return m_shortDescription; }
    void setShortDescription(const QString &text) { m_shortDescription = text; }
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool Visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool Checked() const { return m_checked; }
    void setChecked(bool on) { m_checked = on; }
    // 0: the level's row height.
    double ItemHeight() const { return m_itemHeight; }
    void setItemHeight(double height) { m_itemHeight = height; }
    quint32 ItemID() const { return m_itemID; }
    bool IsSelected() const { return m_isSelected; }

    const ClickHandler &OnClick() const { return m_onClick; }
    void setOnClick(ClickHandler handler) { m_onClick = std::move(handler); }

    TuiMenuItemsEx *SubItems() const { return m_subItems; }
    bool hasSubItems() const;
    TuiMenuItemsEx *level() const { return m_level; }

private:
    friend class TuiMenuItemsEx;
    TuiMenuItemEx(TuiMenuItemsEx *level, const QString &name, quint32 id);

    TuiMenuItemsEx *m_level;
    TuiMenuItemsEx *m_subItems;
    QString m_name;
    QString m_caption;
    QString m_hint;
    QString m_data;
    QString m_description;
    QString m_shortDescription;
    ClickHandler m_onClick;
    quint32 m_itemID = 0;
    double m_itemHeight = 0;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_checked = false;
    bool m_isSelected = false;
};

// One level of the menu: the items and, once shown, the popup that draws
// them.
class TuiMenuItemsEx : public QObject
{
    Q_OBJECT

public:
    ~TuiMenuItemsEx() override;

    // Adds an item. Without a name it is called "Item<n>" with the smallest
    // n >= 1 that no item of this level uses (compared ignoring case); the
    // identifier is n on the top level, parent * 100 + n below. A named item
    // takes the smallest n whose identifier no sibling has.
    TuiMenuItemEx *Add(const QString &name = QString());
    void Clear();
    int Count() const { return int(m_items.size()); }
    TuiMenuItemEx *Items(int index) const;
    int IndexOf(const TuiMenuItemEx *item) const { return int(m_items.indexOf(item)); }
    // Searches this level and every level below it.
    TuiMenuItemEx *FindByID(quint32 id) const;

    TuiMenuEx *RootMenu() const { return m_rootMenu; }
    // The item whose sub-items these are; nullptr on the top level.
    TuiMenuItemEx *ParentItem() const { return m_parentItem; }

    int ItemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);
    bool ItemAutoSize() const { return m_itemAutoSize; }
    void setItemAutoSize(bool on) { m_itemAutoSize = on; }
    int ItemMaxWidth() const { return m_itemMaxWidth; }
    QFont ItemDefaultFont() const { return m_itemDefaultFont; }
    void setItemDefaultFont(const QFont &font) { m_itemDefaultFont = font; }
    bool UseParentParameter() const { return m_useParentParameter; }
    void setUseParentParameter(bool on) { m_useParentParameter = on; }
    TMenuParams &Params() { return m_params; }

    // Sets Checked of the item at that index; an index outside the level is
    // ignored.
    void SetItemCheckedState(int index, bool state);
    // What Return does on the row of an open level: opens its sub-level
    // with the first row selected, or runs the item as a click would.
    void pressRow(int row);
    // Redraws the rows of a level that is already built.
    void UpdateMenuState();
    // Widens the popup to `width` when that is more than before.
    void ItemSetMaxSize(int width);

    // The level's popup and rows; nullptr / empty before the first show.
    TuiMenuPopup *popup() const { return m_popup; }
    QList<TuiMenuBoxItem *> rows() const;
    bool isOpen() const;
    // The row look in force for this level: the skin without custom
    // parameters, else the menu's (or, without UseParentParameter, its own).
    const TMenuParams &effectiveParams() const;

private:
    friend class TuiMenuEx;
    friend class TuiMenuItemEx;
    friend class TuiMenuPopup;
    TuiMenuItemsEx(TuiMenuEx *root, TuiMenuItemEx *parentItem);

    QFont rowFont() const;
    int levelRowHeight() const;

    void show(QWidget *target, TvgPlacement placement, const QRect *rectangle);
    void buildPopup(QWidget *window);
    void syncRows();
    void place(QWidget *target, TvgPlacement placement, const QRect *rectangle);
    void closeSubLevels();
    void resetItemIndexExcept(const TuiMenuItemsEx *keep);
    TuiMenuItemsEx *openSubLevel() const;

    // Pointer and keys, routed here by the popup.
    void pointerMoved(int row);
    void pointerPressed(int row);
    void pointerReleased(int row);
    bool keyPressed(int key, const QString &text);
    void selectRow(int row);
    bool rowUsable(int row) const;
    void openSubLevelOf(int row, bool keyboard);

    TuiMenuEx *m_rootMenu;
    TuiMenuItemEx *m_parentItem;
    QList<TuiMenuItemEx *> m_items;
    TuiMenuPopup *m_popup = nullptr; // owned; may also die with its window
    TuiMenuBox *m_menuBox = nullptr;
    QList<TuiMenuBoxItem *> m_rowList;
    int m_itemIndex = -1;
    int m_pressedRow = -1;
    bool m_itemAutoSize = true;
    int m_itemMaxWidth = 0;
    QFont m_itemDefaultFont;
    bool m_useParentParameter = true;
    TMenuParams m_params;
};

class TuiMenuEx : public QObject
{
    Q_OBJECT

public:
    // The buffer that goes with a click: the block of one item of the
    // window's function manager.
    struct FunctionBuffer {
        const void *pointer = nullptr;
        quint32 size = 0;
    };
    using FunctionBufferLookup = std::function<FunctionBuffer(int functionItemIndex)>;

    explicit TuiMenuEx(QObject *owner = nullptr);
    ~TuiMenuEx() override;

    TuiMenuItemsEx *Items() const { return m_items.get(); }
    TMenuParams &Parameters() { return m_params; }
    const TMenuParams &Parameters() const { return m_params; }
    bool UseCustomMenuParams() const { return m_useCustomMenuParams; }
    void setUseCustomMenuParams(bool on) { m_useCustomMenuParams = on; }

    quint32 SelectionID() const { return m_selectionID; }
    void setSelectionID(quint32 id) { m_selectionID = id; }

    // The window's function manager, seen through the lookup of an item's
    // buffer; with FunctionItemIndex >= 0 every click carries that buffer.
    void setFunctionManager(FunctionBufferLookup lookup) { m_functionManager = std::move(lookup); }
    int FunctionItemIndex() const { return m_functionItemIndex; }
    void setFunctionItemIndex(int index) { m_functionItemIndex = index; }

    // Shows the top level next to the target; the selected identifier of
    // the previous call stays in force.
    void ShowMainMenu(QWidget *placementTarget, TvgPlacement placement);
    // The same, marking the item `selectedMenuID` on every level opened.
    void ShowMainMenu(quint32 selectedMenuID, QWidget *placementTarget, TvgPlacement placement);
    // The same within `placementRectangle` (target coordinates).
    void ShowMainMenu(quint32 selectedMenuID, QWidget *placementTarget, TvgPlacement placement,
                      const QRect &placementRectangle);

    // Closes every open level.
    void closeMenu();
    bool isOpen() const { return m_items->isOpen(); }
    // The level popups now open, top level first.
    QList<TuiMenuItemsEx *> openLevels() const;

    // Runs an item as a click on it would.
    void executeItem(TuiMenuItemEx *item);

signals:
    void OnItemsClick(QObject *sender, const QString &menuItemName, quint32 menuItemID,
                      const void *bufferPointer, qint32 size);

private:
    friend class TuiMenuItemsEx;
    friend class TuiMenuPopup;

    std::unique_ptr<TuiMenuItemsEx> m_items;
    TMenuParams m_params;
    quint32 m_selectionID = 0;
    FunctionBufferLookup m_functionManager;
    int m_functionItemIndex = -1;
    bool m_useCustomMenuParams = false;
};

// A level's window.
class TuiMenuPopup : public QWidget
{
    Q_OBJECT

public:
    TuiMenuItemsEx *level() const { return m_level; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TuiMenuItemsEx;
    TuiMenuPopup(TuiMenuItemsEx *level, QWidget *parent);
    // The open level of this menu under a global position and its row there
    // (-1 when between rows); nullptr when outside every level.
    TuiMenuItemsEx *levelAt(const QPoint &global, int *row) const;

    TuiMenuItemsEx *m_level;
};

// The column of rows of one level; scrolls when the level is cut to the
// screen.
class TuiMenuBox : public QWidget
{
    Q_OBJECT

public:
    explicit TuiMenuBox(QWidget *parent);
    QWidget *content() const { return m_content; }
    int scrollOffset() const { return m_offset; }
    void setScrollOffset(int offset);
    void ensureRowVisible(const QWidget *row);
    // Row index under a point of this box; -1 when none.
    int rowAt(const QPoint &pos, const QList<TuiMenuBoxItem *> &rows) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_content;
    int m_offset = 0;
};

// One row.
class TuiMenuBoxItem : public QWidget
{
    Q_OBJECT

public:
    TuiMenuBoxItem(TuiMenuItemsEx *level, QWidget *parent);

    QString text() const { return m_text; }
    bool IsChecked() const { return m_isChecked; }
    bool IsSelected() const { return m_isSelected; }
    bool IsExtender() const { return m_isExtender; }
    bool isPressed() const { return m_isPressed; }
    quint32 ItemID() const { return m_itemID; }
    TuiMenuItemsEx *level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TuiMenuItemsEx;
    TuiMenuItemsEx *m_level;
    QString m_text;
    quint32 m_itemID = 0;
    bool m_isChecked = false;
    bool m_isSelected = false;
    bool m_isExtender = false;
    bool m_isPressed = false;
    bool m_enabled = true;
};
