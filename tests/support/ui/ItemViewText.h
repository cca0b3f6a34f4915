#pragma once
// What a user sees of a list cell: the text as the style draws it in the cell's text rectangle
// (elided when it does not fit) and the room the cell gives its font.

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace korvan::test {

namespace detail {
// Reaches the protected hooks the views and delegates fill a cell's drawing options with.
struct ViewOptions : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};
struct DelegateOptions : QStyledItemDelegate {
    void Init(QStyleOptionViewItem* option, const QModelIndex& index) const
    {
        initStyleOption(option, index);
    }
};
} // namespace detail

// The drawing options of one cell, as the view hands them to its delegate.
inline QStyleOptionViewItem CellOption(const QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    static_cast<const detail::ViewOptions*>(view)->initViewItemOption(&option);
    option.rect = view->visualRect(index);
    const detail::DelegateOptions delegate;
    delegate.Init(&option, index);
    return option;
}

// The cell's text rectangle, inside the style's text margins.
inline QRect CellTextRect(const QAbstractItemView* view, const QModelIndex& index)
{
    const QStyleOptionViewItem option = CellOption(view, index);
    QStyle* style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).adjusted(margin, 0, -margin, 0);
}

// The text the cell shows: the whole text when it fits, else the style's elided form ("…").
inline QString DisplayedText(const QAbstractItemView* view, const QModelIndex& index)
{
    const QStyleOptionViewItem option = CellOption(view, index);
    return QFontMetrics(option.font)
        .elidedText(option.text, option.textElideMode, CellTextRect(view, index).width());
}

} // namespace korvan::test
