// The floor for the start-up benchmark: a Qt WebEngine window of the same size showing an
// empty page, with nothing of the application around it.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setFixedSize(415, 900);
    view.setHtml(QStringLiteral("<!doctype html><title>bare</title>"));
    view.show();
    return QApplication::exec();
}
