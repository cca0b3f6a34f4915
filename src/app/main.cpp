#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvan 2.0"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvan 2.0"));
    window.show();
    return QApplication::exec();
}
