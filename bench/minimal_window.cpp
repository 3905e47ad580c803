// The yardstick for the start-up benchmark: a minimal Qt Widgets window, built with the same
// flags as the program, that quits right after it was first shown. It shows one line of text, as
// any real window does: the first text makes Qt read the system's font list, a cost every
// program with text pays. With --bare it shows no text at all.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("minimal"));
    if (!(argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--bare")))
        w.setCentralWidget(new QLabel(QStringLiteral("Hallo"), &w));
    w.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
