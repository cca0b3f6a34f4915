// Prints the MIME type the desktop's shared database gives a file name by its extension alone.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return 2;
    QTextStream(stdout) << QMimeDatabase().mimeTypeForFile(args.at(1), QMimeDatabase::MatchExtension).name()
                        << '\n';
    return 0;
}
