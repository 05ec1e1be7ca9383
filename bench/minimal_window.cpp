// The yardstick for start-up time: a bare Qt Widgets window that, like the program, changes its
// caption when it first becomes active. With --text it also shows a line of text and a button,
// which makes it pay for loading fonts and the style as every real window does.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

class MinimalWindow final : public QWidget
{
protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            setWindowTitle(QStringLiteral("ready"));
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MinimalWindow window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(264, 125);
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        (new QLabel(QStringLiteral("01/03/1997, Wedding day"), &window))->move(10, 10);
        (new QPushButton(QStringLiteral("&Quit"), &window))->move(180, 90);
    }
    window.show();
    return QApplication::exec();
}
