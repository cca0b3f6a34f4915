/*
 * Installs a delegate whose rows are at least as tall as the font's full line height plus a
 * focus-frame margin above and below.
 */
#include "shell/ui/FontRows.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace korvan::ui {

namespace {
class FontRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : nullptr;
        // The margin is the style's vertical focus-frame margin plus one, or 2 without a style. A
        // 16-pixel font with a 1-pixel margin gives rows of at least 20.
        const int margin = style ? style->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, widget) + 1 : 2;
        size.setHeight(std::max(size.height(), QFontMetrics(option.font).height() + 2 * margin));
        return size;
    }
};
} // namespace

void UseFontRowHeight(QAbstractItemView& view)
{
    view.setItemDelegate(new FontRowDelegate(&view));
}

} // namespace korvan::ui
