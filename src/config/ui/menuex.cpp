#include "config/ui/menuex.h"

#include "shared/lang/uitranslation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace
{

// Rows announce themselves as menu items, with their check and sub-menu
// state, so screen readers read the menu as a menu. Their press action does
// what Return does on the row: it opens the row's sub-menu (then the row's
// one child) or runs the item.
class MenuRowAccessible : public QAccessibleWidget
{
public:
    explicit MenuRowAccessible(TuiMenuBoxItem *row) : QAccessibleWidget(row, QAccessible::MenuItem)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = row()->IsChecked();
        s.focused = row()->IsSelected();
        s.hasPopup = row()->IsExtender();
        return s;
    }

    // The level's popup, not the scrolling box between.
    QAccessibleInterface *parent() const override
    {
        TuiMenuPopup *popup = row()->level()->popup();
        return popup ? QAccessible::queryAccessibleInterface(popup) : QAccessibleWidget::parent();
    }
    int childCount() const override { return subPopup() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *popup = subPopup();
        return index == 0 && popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() && child->object() == subPopup() ? 0 : -1;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        TuiMenuItemsEx *level = row()->level();
        level->pressRow(int(level->rows().indexOf(row())));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    TuiMenuBoxItem *row() const { return static_cast<TuiMenuBoxItem *>(object()); }
    QWidget *subPopup() const
    {
        TuiMenuItemsEx *level = row()->level();
        TuiMenuItemEx *item = level->Items(int(level->rows().indexOf(row())));
        if (!item || !item->hasSubItems() || !item->SubItems()->isOpen())
            return nullptr;
        return item->SubItems()->popup();
    }
};

// A level: a popup menu whose children are its visible rows.
class MenuPopupAccessible : public QAccessibleWidget
{
public:
    explicit MenuPopupAccessible(TuiMenuPopup *popup)
        : QAccessibleWidget(popup, QAccessible::PopupMenu)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const TuiMenuItemEx *parentItem = popup()->level()->ParentItem();
            return parentItem ? UiTranslation::translate(parentItem->Caption())
                              : QAccessibleWidget::text(t);
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(visibleRows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<TuiMenuBoxItem *> rows = visibleRows();
        return index >= 0 && index < rows.size()
                   ? QAccessible::queryAccessibleInterface(rows[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(visibleRows().indexOf(qobject_cast<TuiMenuBoxItem *>(child->object())));
    }

private:
    TuiMenuPopup *popup() const { return static_cast<TuiMenuPopup *>(object()); }
    QList<TuiMenuBoxItem *> visibleRows() const
    {
        QList<TuiMenuBoxItem *> rows;
        for (TuiMenuBoxItem *row : popup()->level()->rows())
            if (!row->isHidden())
                rows.append(row);
        return rows;
    }
};

QAccessibleInterface *menuAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TuiMenuBoxItem") && object && object->isWidgetType())
        return new MenuRowAccessible(static_cast<TuiMenuBoxItem *>(object));
    if (className == QLatin1String("TuiMenuPopup") && object && object->isWidgetType())
        return new MenuPopupAccessible(static_cast<TuiMenuPopup *>(object));
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(menuAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The look of rows when the menu has no custom parameters.
const TMenuParams &skinParams()
{
    static const TMenuParams params = TMenuParams::darkSkin();
    return params;
}

QRect screenRectFor(const QPoint &global, const QWidget *fallback)
{
    QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen && fallback)
        screen = fallback->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// ---- TMenuParams --------------------------------------------------------

QFont TMenuParams::defaultItemFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

TMenuParams TMenuParams::darkSkin()
{
    TMenuParams p;
    const QColor black(0x0b, 0x0b, 0x0d);
    p.BGFill = QBrush(black);
    p.BGBorderFill = QBrush(QColor(0x5a, 0x0c, 0x16));
    p.ItemNormalFill = QBrush(black);
    QLinearGradient over(0, 0, 0, 1);
    over.setCoordinateMode(QGradient::ObjectMode);
    over.setColorAt(0, QColor(0xd4, 0x1a, 0x30));
    over.setColorAt(1, QColor(0x6e, 0x08, 0x14));
    p.ItemOverFill = QBrush(over);
    QLinearGradient down(0, 0, 0, 1);
    down.setCoordinateMode(QGradient::ObjectMode);
    down.setColorAt(0, QColor(0x8c, 0x0c, 0x1c));
    down.setColorAt(1, QColor(0x42, 0x04, 0x0b));
    p.ItemDownFill = QBrush(down);
    p.ItemCheckFill = QBrush(QColor(0xff, 0x4d, 0x5e));
    p.ItemExtenderFill = QBrush(QColor(0xb4, 0xb4, 0xbc));
    p.ItemFontFill = QBrush(QColor(0xec, 0xec, 0xee));
    p.BGMargins = QMargins(1, 1, 1, 1);
    return p;
}

// ---- TuiMenuItemEx ------------------------------------------------------

TuiMenuItemEx::TuiMenuItemEx(TuiMenuItemsEx *level, const QString &name, quint32 id)
    : QObject(level), m_level(level), m_name(name), m_itemID(id)
{
    m_subItems = new TuiMenuItemsEx(level->RootMenu(), this);
    m_subItems->setParent(this);
}

bool TuiMenuItemEx::hasSubItems() const
{
    return m_subItems->Count() > 0;
}

// ---- TuiMenuItemsEx -----------------------------------------------------

TuiMenuItemsEx::TuiMenuItemsEx(TuiMenuEx *root, TuiMenuItemEx *parentItem)
    : m_rootMenu(root), m_parentItem(parentItem)
{
    m_itemDefaultFont.setFamily(QStringLiteral("楷体_GB2312"));
    m_itemDefaultFont.setPointSize(18);
    m_itemDefaultFont.setBold(true);
    m_itemDefaultFont.setStyleStrategy(QFont::NoSubpixelAntialias);
}

TuiMenuItemsEx::~TuiMenuItemsEx()
{
    delete m_popup;
}

TuiMenuItemEx *TuiMenuItemsEx::Add(const QString &name)
{
    const auto nameUsed = [this](const QString &candidate) {
        return std::any_of(m_items.cbegin(), m_items.cend(), [&](const TuiMenuItemEx *item) {
            return item->m_name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    const quint32 base = m_parentItem ? m_parentItem->ItemID() * 100 : 0;
    const auto idUsed = [this](quint32 id) {
        return std::any_of(m_items.cbegin(), m_items.cend(),
                           [&](const TuiMenuItemEx *item) { return item->m_itemID == id; });
    };
    quint32 n = 1;
    QString itemName = name;
    if (itemName.isEmpty()) {
        while (nameUsed(QStringLiteral("Item%1").arg(n)))
            ++n;
        itemName = QStringLiteral("Item%1").arg(n);
    } else {
        while (idUsed(base + n))
            ++n;
    }
    auto *item = new TuiMenuItemEx(this, itemName, base + n);
    m_items.append(item);
    return item;
}

void TuiMenuItemsEx::Clear()
{
    closeSubLevels();
    const auto items = m_items;
    m_items.clear();
    qDeleteAll(items);
    m_itemIndex = -1;
    m_pressedRow = -1;
}

TuiMenuItemEx *TuiMenuItemsEx::Items(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

TuiMenuItemEx *TuiMenuItemsEx::FindByID(quint32 id) const
{
    for (TuiMenuItemEx *item : m_items) {
        if (item->ItemID() == id)
            return item;
        if (TuiMenuItemEx *found = item->SubItems()->FindByID(id))
            return found;
    }
    return nullptr;
}

void TuiMenuItemsEx::setItemIndex(int index)
{
    m_itemIndex = index >= 0 && index < m_items.size() ? index : -1;
}

void TuiMenuItemsEx::SetItemCheckedState(int index, bool state)
{
    if (TuiMenuItemEx *item = Items(index))
        item->setChecked(state);
}

void TuiMenuItemsEx::UpdateMenuState()
{
    if (!m_popup)
        return;
    syncRows();
    selectRow(m_itemIndex);
}

void TuiMenuItemsEx::ItemSetMaxSize(int width)
{
    if (width <= m_itemMaxWidth)
        return;
    m_itemMaxWidth = width;
    if (m_popup && m_popup->width() < width)
        m_popup->resize(width, m_popup->height());
}

QList<TuiMenuBoxItem *> TuiMenuItemsEx::rows() const
{
    return m_popup ? m_rowList : QList<TuiMenuBoxItem *>();
}

bool TuiMenuItemsEx::isOpen() const
{
    return m_popup && m_popup->isVisible();
}

const TMenuParams &TuiMenuItemsEx::effectiveParams() const
{
    if (!m_rootMenu->UseCustomMenuParams())
        return skinParams();
    return m_useParentParameter ? m_rootMenu->Parameters() : m_params;
}

QFont TuiMenuItemsEx::rowFont() const
{
    return m_rootMenu->UseCustomMenuParams() ? effectiveParams().ItemFont : m_itemDefaultFont;
}

int TuiMenuItemsEx::levelRowHeight() const
{
    if (!m_rootMenu->UseCustomMenuParams())
        return 40;
    return std::max(20, effectiveParams().ItemHeight);
}

void TuiMenuItemsEx::buildPopup(QWidget *holder)
{
    if (!m_popup) {
        installAccessibleFactory();
        m_popup = new TuiMenuPopup(this, holder);
        m_popup->resize(100, 0);
        m_menuBox = new TuiMenuBox(m_popup);
        m_rowList.clear();
        // The popup may die with the window that holds it.
        QObject::connect(m_popup, &QObject::destroyed, this, [this] {
            m_popup = nullptr;
            m_menuBox = nullptr;
            m_rowList.clear();
        });
    } else if (m_popup->parentWidget() != holder) {
        m_popup->setParent(holder, m_popup->windowFlags());
    }
}

void TuiMenuItemsEx::syncRows()
{
    while (m_rowList.size() < m_items.size())
        m_rowList.append(new TuiMenuBoxItem(this, m_menuBox->content()));
    while (m_rowList.size() > m_items.size())
        delete m_rowList.takeLast();

    const TMenuParams &params = effectiveParams();
    const QFont font = rowFont();
    const int levelHeight = levelRowHeight();
    int y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        TuiMenuItemEx *item = m_items.at(i);
        TuiMenuBoxItem *row = m_rowList.at(i);
        row->m_text = UiTranslation::translate(item->Caption());
        row->setAccessibleName(row->m_text);
        row->setToolTip(item->Hint().isEmpty() ? QString()
                                               : UiTranslation::translate(item->Hint()));
        row->m_itemID = item->ItemID();
        row->m_isExtender = item->hasSubItems();
        row->m_isChecked = item->Checked() || (params.MenuShowSelectedCheckMark &&
                                               item->ItemID() == m_rootMenu->SelectionID());
        row->m_enabled = item->Enabled();
        row->m_isPressed = false;
        row->setFont(font);
        row->setCursor(params.ItemCursor);
        const int height = item->ItemHeight() != 0 ? int(item->ItemHeight() + 0.5) : levelHeight;
        row->setVisible(item->Visible());
        if (item->Visible()) {
            row->setGeometry(0, y, m_menuBox->width(), height);
            y += height;
        }
        row->update();
    }
    m_menuBox->content()->resize(m_menuBox->width(), y);
}

void TuiMenuItemsEx::show(QWidget *target, TvgPlacement placement, const QRect *rectangle)
{
    QWidget *holder = m_parentItem ? m_parentItem->level()->m_popup : target->window();
    const bool wasOpen = isOpen();
    buildPopup(holder);
    syncRows();

    int selected = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->ItemID() == m_rootMenu->SelectionID()) {
            selected = i;
            break;
        }
    }
    if (selected < 0)
        selected = m_itemIndex;

    const bool custom = m_rootMenu->UseCustomMenuParams();
    const TMenuParams &params = effectiveParams();
    const QMargins margins = custom ? params.BGMargins : QMargins();
    int rowsHeight = 0;
    int captionWidth = 0;
    const QFontMetrics metrics(rowFont());
    for (int i = 0; i < m_rowList.size(); ++i) {
        if (!m_items.at(i)->Visible())
            continue;
        rowsHeight += m_rowList.at(i)->height();
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(m_rowList.at(i)->text()));
    }

    const QPoint anchor = target->mapToGlobal(QPoint(0, 0));
    const QRect screen =
        screenRectFor(placement == vgPlacementMouse ? QCursor::pos() : anchor, target);
    int height = std::min(rowsHeight + margins.top() + margins.bottom(), screen.height());
    if (custom && params.CustomHeight > 0)
        height = params.CustomHeight;

    int width = m_popup->width();
    if (!wasOpen) {
        if (!m_useParentParameter && !m_itemAutoSize)
            width = m_params.ItemWidth + m_params.MenuTextPadding;
        else
            width = captionWidth + 100 + margins.left() + margins.right();
        if (custom && params.CustomWidth > 0)
            width = params.CustomWidth;
        width = std::max(width, m_itemMaxWidth);
    }

    m_popup->resize(width, height);
    m_menuBox->setGeometry(QRect(QPoint(0, 0), m_popup->size()).marginsRemoved(margins));
    syncRows(); // rows take the new width
    m_menuBox->setScrollOffset(0);
    selectRow(selected);

    place(target, placement, rectangle);
    m_popup->show();
    m_popup->setFocus(Qt::PopupFocusReason);
    // Screen readers learn of the menu and of the row they are on.
    QAccessibleEvent started(m_popup, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&started);
    QAccessibleEvent focus(m_itemIndex >= 0 ? static_cast<QObject *>(m_rowList.at(m_itemIndex))
                                            : m_popup,
                           QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void TuiMenuItemsEx::place(QWidget *target, TvgPlacement placement, const QRect *rectangle)
{
    const QRect area = rectangle ? *rectangle : target->rect();
    const QRect anchor(target->mapToGlobal(area.topLeft()), area.size());
    QPoint pos;
    switch (placement) {
    case vgPlacementBottom:
        pos = QPoint(anchor.left(), anchor.bottom() + 1);
        break;
    case vgPlacementRight:
        pos = QPoint(anchor.right() + 1, anchor.top());
        break;
    case vgPlacementMouse:
        pos = QCursor::pos();
        break;
    }
    // A level opening beside its parent level starts at the parent's edge.
    TuiMenuPopup *parentPopup = m_parentItem ? m_parentItem->level()->m_popup : nullptr;
    if (parentPopup && placement == vgPlacementRight)
        pos.setX(parentPopup->geometry().right() + 1);

    const QRect screen = screenRectFor(pos, target);
    const int width = m_popup->width();
    const int height = m_popup->height();
    if (pos.x() + width > screen.right() + 1) {
        if (rectangle) {
            pos += QPoint(-anchor.width(), 20);
        } else if (parentPopup) {
            pos.setX(parentPopup->geometry().left() - width);
        } else {
            const int edge = placement == vgPlacementMouse ? QCursor::pos().x() : anchor.left();
            pos.setX(edge - width);
        }
    }
    pos.setX(
        std::clamp(pos.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - width)));
    if (pos.y() + height > screen.bottom() + 1)
        pos.setY(screen.bottom() + 1 - height);
    pos.setY(std::max(pos.y(), screen.top()));
    m_popup->move(pos);
}

TuiMenuItemsEx *TuiMenuItemsEx::openSubLevel() const
{
    for (const TuiMenuItemEx *item : m_items) {
        if (item->SubItems()->isOpen())
            return item->SubItems();
    }
    return nullptr;
}

void TuiMenuItemsEx::closeSubLevels()
{
    for (TuiMenuItemEx *item : m_items) {
        TuiMenuItemsEx *sub = item->SubItems();
        sub->closeSubLevels();
        if (sub->isOpen())
            sub->m_popup->hide();
    }
}

void TuiMenuItemsEx::resetItemIndexExcept(const TuiMenuItemsEx *keep)
{
    if (this != keep)
        m_itemIndex = -1;
    for (TuiMenuItemEx *item : m_items)
        item->SubItems()->resetItemIndexExcept(keep);
}

bool TuiMenuItemsEx::rowUsable(int row) const
{
    return row >= 0 && row < m_items.size() && row < m_rowList.size() && m_items.at(row)->Visible();
}

void TuiMenuItemsEx::selectRow(int row)
{
    m_itemIndex = rowUsable(row) ? row : -1;
    const bool showSelected = effectiveParams().MenuShowSelectedState;
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->m_isSelected = i == m_itemIndex;
    for (int i = 0; i < m_rowList.size(); ++i) {
        TuiMenuBoxItem *r = m_rowList.at(i);
        const bool selected = showSelected && i == m_itemIndex;
        if (r->m_isSelected != selected) {
            r->m_isSelected = selected;
            r->update();
        }
    }
    if (m_itemIndex >= 0 && m_menuBox) {
        TuiMenuBoxItem *r = m_rowList.at(m_itemIndex);
        m_menuBox->ensureRowVisible(r);
        if (isOpen()) {
            QAccessibleEvent focus(r, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void TuiMenuItemsEx::openSubLevelOf(int row, bool keyboard)
{
    if (!rowUsable(row) || !m_items.at(row)->hasSubItems())
        return;
    TuiMenuItemsEx *sub = m_items.at(row)->SubItems();
    sub->show(m_rowList.at(row), vgPlacementRight, nullptr);
    if (keyboard && sub->m_itemIndex < 0) {
        for (int i = 0; i < sub->m_items.size(); ++i) {
            if (sub->rowUsable(i)) {
                sub->selectRow(i);
                break;
            }
        }
    }
}

void TuiMenuItemsEx::pointerMoved(int row)
{
    if (!rowUsable(row))
        return;
    TuiMenuItemEx *item = m_items.at(row);
    // The row that is already current only needs its sub-level, which a
    // fresh show of the menu has not opened yet.
    if (row == m_itemIndex && (!item->hasSubItems() || item->SubItems()->isOpen()))
        return;
    selectRow(row);
    closeSubLevels();
    if (item->hasSubItems())
        openSubLevelOf(row, false);
    else if (m_popup)
        m_popup->setFocus(Qt::PopupFocusReason);
}

void TuiMenuItemsEx::pointerPressed(int row)
{
    m_pressedRow = rowUsable(row) ? row : -1;
    if (m_pressedRow < 0)
        return;
    selectRow(row);
    m_rowList.at(row)->m_isPressed = true;
    m_rowList.at(row)->update();
}

void TuiMenuItemsEx::pointerReleased(int row)
{
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    for (TuiMenuBoxItem *r : std::as_const(m_rowList)) {
        if (r->m_isPressed) {
            r->m_isPressed = false;
            r->update();
        }
    }
    if (!rowUsable(row) || m_items.at(row)->hasSubItems())
        return;
    const QPointer<TuiMenuItemEx> guard = m_items.at(row);
    const QPointer<TuiMenuEx> rootGuard = m_rootMenu;
    // Let the release finish painting before the popups go away.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    TuiMenuItemEx *item = guard.data();
    TuiMenuEx *root = rootGuard.data();
    if (!root || !item)
        return;
    root->closeMenu();
    root->Items()->resetItemIndexExcept(this);
    m_itemIndex = row;
    if (pressed == row && item->Enabled())
        root->executeItem(item);
}

void TuiMenuItemsEx::pressRow(int row)
{
    if (!rowUsable(row) || !isOpen())
        return;
    if (m_items.at(row)->hasSubItems()) {
        closeSubLevels();
        selectRow(row);
        openSubLevelOf(row, true);
    } else {
        m_pressedRow = row;
        pointerReleased(row);
    }
}

bool TuiMenuItemsEx::keyPressed(int key, const QString &text)
{
    QList<int> usable;
    for (int i = 0; i < m_items.size(); ++i) {
        if (rowUsable(i))
            usable.append(i);
    }
    const qsizetype at = usable.indexOf(m_itemIndex);
    auto select = [this](int row) {
        closeSubLevels();
        selectRow(row);
    };
    switch (key) {
    case Qt::Key_Home:
        if (!usable.isEmpty())
            select(usable.first());
        return true;
    case Qt::Key_End:
        if (!usable.isEmpty())
            select(usable.last());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (at > 0)
            select(usable.at(at - 1));
        else if (at < 0 && !usable.isEmpty())
            select(usable.last());
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (at >= 0 && at + 1 < usable.size())
            select(usable.at(at + 1));
        else if (at < 0 && !usable.isEmpty())
            select(usable.first());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Keyboard users need a way in: open the sub-level or run the leaf.
        pressRow(m_itemIndex);
        return true;
    case Qt::Key_Escape:
        if (m_parentItem && m_popup)
            m_popup->hide();
        else
            m_rootMenu->closeMenu();
        return true;
    default:
        break;
    }
    if (!text.isEmpty() && text.at(0).isPrint()) {
        const QString wanted = text.left(1).toUpper();
        for (int i : std::as_const(usable)) {
            if (m_rowList.at(i)->text().left(1).toUpper() == wanted) {
                select(i);
                break;
            }
        }
    }
    return true;
}

// ---- TuiMenuEx ----------------------------------------------------------

TuiMenuEx::TuiMenuEx(QObject *owner)
    : QObject(owner), m_items(new TuiMenuItemsEx(this, nullptr)), m_params(TMenuParams())
{
}

TuiMenuEx::~TuiMenuEx()
{
    m_items.reset();
}

void TuiMenuEx::ShowMainMenu(QWidget *placementTarget, TvgPlacement placement)
{
    if (placementTarget)
        m_items->show(placementTarget, placement, nullptr);
}

void TuiMenuEx::ShowMainMenu(quint32 selectedMenuID, QWidget *placementTarget,
                             TvgPlacement placement)
{
    m_selectionID = selectedMenuID;
    ShowMainMenu(placementTarget, placement);
}

void TuiMenuEx::ShowMainMenu(quint32 selectedMenuID, QWidget *placementTarget,
                             TvgPlacement placement, const QRect &placementRectangle)
{
    m_selectionID = selectedMenuID;
    if (placementTarget)
        m_items->show(placementTarget, placement, &placementRectangle);
}

void TuiMenuEx::closeMenu()
{
    const auto levels = openLevels();
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        (*it)->m_pressedRow = -1;
        (*it)->m_popup->hide();
    }
}

QList<TuiMenuItemsEx *> TuiMenuEx::openLevels() const
{
    QList<TuiMenuItemsEx *> levels;
    for (TuiMenuItemsEx *level = m_items.get(); level && level->isOpen();
         level = level->openSubLevel())
        levels.append(level);
    return levels;
}

void TuiMenuEx::executeItem(TuiMenuItemEx *item)
{
    if (!item)
        return;
    FunctionBuffer buffer;
    if (m_functionManager && m_functionItemIndex >= 0)
        buffer = m_functionManager(m_functionItemIndex);
    const auto size = qint32(buffer.size);
    if (item->OnClick())
        item->OnClick()(item, buffer.pointer, size);
    else
        emit OnItemsClick(item, item->Name(), item->ItemID(), buffer.pointer, size);
}

// ---- TuiMenuPopup -------------------------------------------------------

TuiMenuPopup::TuiMenuPopup(TuiMenuItemsEx *level, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_level(level)
{
    setObjectName(QStringLiteral("TuiMenuPopup"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TuiMenuItemsEx *TuiMenuPopup::levelAt(const QPoint &global, int *row) const
{
    const auto levels = m_level->RootMenu()->openLevels();
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        TuiMenuItemsEx *level = *it;
        if (!level->m_popup->geometry().contains(global))
            continue;
        *row = level->m_menuBox->rowAt(level->m_menuBox->mapFromGlobal(global), level->m_rowList);
        return level;
    }
    *row = -1;
    return nullptr;
}

void TuiMenuPopup::mouseMoveEvent(QMouseEvent *event)
{
    int row = -1;
    if (TuiMenuItemsEx *level = levelAt(event->globalPosition().toPoint(), &row))
        level->pointerMoved(row);
}

void TuiMenuPopup::mousePressEvent(QMouseEvent *event)
{
    int row = -1;
    TuiMenuItemsEx *level = levelAt(event->globalPosition().toPoint(), &row);
    if (!level) {
        m_level->RootMenu()->closeMenu();
        return;
    }
    if (event->button() == Qt::LeftButton)
        level->pointerPressed(row);
}

void TuiMenuPopup::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int row = -1;
    if (TuiMenuItemsEx *level = levelAt(event->globalPosition().toPoint(), &row))
        level->pointerReleased(row);
}

void TuiMenuPopup::keyPressEvent(QKeyEvent *event)
{
    // Keys go to the deepest open level, the one the user works in.
    const auto levels = m_level->RootMenu()->openLevels();
    TuiMenuItemsEx *level = levels.isEmpty() ? m_level : levels.last();
    level->keyPressed(event->key(), event->text());
    event->accept();
}

void TuiMenuPopup::hideEvent(QHideEvent *event)
{
    m_level->closeSubLevels();
    QAccessibleEvent ended(this, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&ended);
    QWidget::hideEvent(event);
}

void TuiMenuPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TMenuParams &params = m_level->effectiveParams();
    painter.fillRect(rect(), params.BGFill);
    if (params.BGBorderFill.style() != Qt::NoBrush) {
        painter.setPen(QPen(params.BGBorderFill, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// ---- TuiMenuBox ---------------------------------------------------------

TuiMenuBox::TuiMenuBox(QWidget *parent) : QWidget(parent), m_content(new QWidget(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TuiMenuBox::setScrollOffset(int offset)
{
    const int most = std::max(0, m_content->height() - height());
    m_offset = std::clamp(offset, 0, most);
    m_content->move(0, -m_offset);
}

void TuiMenuBox::ensureRowVisible(const QWidget *row)
{
    if (row->y() < m_offset)
        setScrollOffset(row->y());
    else if (row->y() + row->height() > m_offset + height())
        setScrollOffset(row->y() + row->height() - height());
}

int TuiMenuBox::rowAt(const QPoint &pos, const QList<TuiMenuBoxItem *> &rows) const
{
    if (!rect().contains(pos))
        return -1;
    const QPoint inContent = pos + QPoint(0, m_offset);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i)->isVisibleTo(m_content) && rows.at(i)->geometry().contains(inContent))
            return i;
    }
    return -1;
}

void TuiMenuBox::resizeEvent(QResizeEvent *)
{
    m_content->resize(width(), m_content->height());
    setScrollOffset(m_offset);
}

void TuiMenuBox::wheelEvent(QWheelEvent *event)
{
    setScrollOffset(m_offset - event->angleDelta().y() / 4);
}

// ---- TuiMenuBoxItem -----------------------------------------------------

TuiMenuBoxItem::TuiMenuBoxItem(TuiMenuItemsEx *level, QWidget *parent)
    : QWidget(parent), m_level(level)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TuiMenuBoxItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TMenuParams &params = m_level->effectiveParams();
    const QBrush &fill = m_isPressed    ? params.ItemDownFill
                         : m_isSelected ? params.ItemOverFill
                                        : params.ItemNormalFill;
    painter.fillRect(rect(), fill);

    const int mark = height(); // square zones for the check and the extender
    const QColor textColour =
        m_enabled ? params.ItemFontFill.color() : params.ItemFontFill.color().darker(220);
    const bool lit = m_isSelected || m_isPressed;
    if (params.MenuShowCheckbox) {
        painter.setPen(QPen(params.ItemExtenderFill.color(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(mark * 0.3, mark * 0.3, mark * 0.4, mark * 0.4));
    }
    if (m_isChecked && params.ItemShowCheck) {
        QPainterPath tick;
        tick.moveTo(mark * 0.30, mark * 0.52);
        tick.lineTo(mark * 0.45, mark * 0.67);
        tick.lineTo(mark * 0.72, mark * 0.35);
        painter.setPen(QPen(lit ? textColour : params.ItemCheckFill.color(), 2.4, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    if (m_isExtender) {
        const qreal cx = width() - mark * 0.5;
        const qreal cy = mark * 0.5;
        const qreal s = mark * 0.14;
        QPainterPath chevron;
        chevron.moveTo(cx - s * 0.6, cy - s);
        chevron.lineTo(cx + s * 0.6, cy);
        chevron.lineTo(cx - s * 0.6, cy + s);
        painter.setPen(QPen(lit ? textColour : params.ItemExtenderFill.color(), 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
    painter.setPen(textColour);
    painter.setFont(font());
    const QRect textRect =
        rect().adjusted(mark + params.MenuTextPadding / 2, 0, -(m_isExtender ? mark : 4), 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
}
