#include "widgets/Contrast.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tavio::widgets {

namespace {

double RelativeLuminance(const QColor &colour)
{
    const auto linear
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
        + 0.0722 * linear(rgb.blueF());
}

struct ReadableRule
{
    QPalette::ColorRole role;
    QColor designed;
    QPalette::ColorRole background;
    QList<QPalette::ColorGroup> groups;
};

// Lives as the widget's child and watches it, so the widget's own class needs no change.
class ReadableColours final : public QObject
{
    Q_OBJECT
public:
    explicit ReadableColours(QWidget *widget)
        : QObject(widget)
        , m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    void add(const ReadableRule &rule)
    {
        m_rules.removeIf([&rule](const ReadableRule &old) { return old.role == rule.role; });
        m_rules.append(rule);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // PaletteChange comes after the widget has taken its new palette; the other two may come
        // before, and the PaletteChange that follows them corrects what was worked out too early.
        switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::StyleChange:
            if (watched == m_widget) {
                apply();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void apply()
    {
        // Only the roles set here are the widget's own; it inherits every other one, so that
        // it follows its window's palette. A copy of palette() would hold every role fast.
        QPalette palette = m_widget->palette();
        palette.setResolveMask(0);
        for (const ReadableRule &rule : std::as_const(m_rules)) {
            for (const QPalette::ColorGroup group : rule.groups) {
                palette.setColor(group, rule.role,
                    ReadableColour(rule.designed, palette.color(group, rule.background)));
            }
        }
        // An unchanged palette is no change: setting it sends no event, so this ends here.
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QList<ReadableRule> m_rules;
};

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double first = RelativeLuminance(a);
    const double second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor ReadableColour(const QColor &designed, const QColor &background, double minimum)
{
    if (ContrastRatio(designed, background) >= minimum) {
        return designed;
    }
    const bool lighten
        = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background);
    const QColor hsl = designed.toHsl();
    const int hue = hsl.hslHue();
    const int saturation = hsl.hslSaturation();
    const int step = lighten ? 1 : -1;
    for (int lightness = hsl.lightness() + step; lightness >= 0 && lightness <= 255;
         lightness += step) {
        const QColor candidate = QColor::fromHsl(hue, saturation, lightness).toRgb();
        if (ContrastRatio(candidate, background) >= minimum) {
            return candidate;
        }
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

void KeepReadable(QWidget *widget, QPalette::ColorRole role, const QColor &designed,
    QPalette::ColorRole background, const QList<QPalette::ColorGroup> &groups)
{
    auto *colours = widget->findChild<ReadableColours *>(QString(), Qt::FindDirectChildrenOnly);
    if (!colours) {
        colours = new ReadableColours(widget);
    }
    colours->add({ role, designed, background, groups });
}

} // namespace tavio::widgets

#include "Contrast.moc"
