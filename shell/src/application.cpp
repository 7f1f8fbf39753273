/*
 * Starts the desktop shell. run_application sets up Qt, checks that the embedded asset table holds
 * the entry document, opens a persistent web profile with its folders, installs the asset scheme
 * handler on it and loads the app origin in the main window. Profile, handler and window live on
 * run_application's stack for the whole event loop. The fatal handler sends Qt's fatal messages
 * through report_fatal.
 */
#include "application.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineProfile>

#include "app_config.hpp"
#include "asset_server.hpp"
#include "embedded_assets.hpp"
#include "main_window.hpp"
#include "scheme_handler.hpp"

namespace velmora {
namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

QtMessageHandler previous_handler = nullptr;

void fatal_aware_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Non-fatal messages go on to the handler that install_fatal_message_handler replaced.
    if (type != QtFatalMsg) {
        if (previous_handler) previous_handler(type, context, message);
        return;
    }
    report_fatal(qPrintable(message));
    // _Exit ends the process at once, running no destructors or exit handlers, after the message
    // has been written.
    std::_Exit(EXIT_FAILURE);
}

QString writable_folder(QStandardPaths::StandardLocation location, const QString& name) {
    const QString base = QStandardPaths::writableLocation(location);
    // Both failures throw, so start-up stops before the profile gets a folder it cannot write;
    // mkpath also succeeds when the folder already exists.
    if (base.isEmpty()) throw std::runtime_error("no folder for application data is known on this system");
    const QString folder = base + u'/' + name;
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the storage folder " + folder.toStdString());
    return folder;
}

QIcon app_icon() {
    QIcon icon;
    for (const char* file : {":/icons/32x32.png", ":/icons/128x128.png", ":/icons/128x128@2x.png"})
        icon.addFile(QString::fromLatin1(file));
    return icon;
}

}  // namespace

void install_fatal_message_handler() { previous_handler = qInstallMessageHandler(fatal_aware_handler); }

void report_fatal(const char* error) {
    std::fprintf(stderr, "%.*s: fatal: the application failed to run: %s\n", int(app_config.product_name.size()),
                 app_config.product_name.data(), error);
    // Flushed here because the caller may end the process with std::_Exit right after.
    std::fflush(stderr);
}

int run_application(int argc, char** argv) {
    // The engine prints its whole GL set-up at every start; keep the terminal for real messages.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // Must be set before the QApplication is constructed; Qt WebEngine needs shared OpenGL
    // contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(text(app_config.product_name));
    QApplication::setApplicationVersion(text(app_config.version));
    QApplication::setDesktopFileName(text(app_config.bundle_identifier));
    QApplication::setWindowIcon(app_icon());

    const AssetTable& assets = embedded_assets();
    // Checked before any window exists, so a table without the entry document stops start-up with
    // an exception.
    if (!assets.find(entry_document_key))
        throw std::runtime_error("the asset table holds no entry document " + std::string(entry_document_key));

    // A named profile is a persistent one: IndexedDB and local storage survive restarts.
    QWebEngineProfile profile(text(app_config.product_name));
    profile.setPersistentStoragePath(writable_folder(QStandardPaths::AppDataLocation, QStringLiteral("webview")));
    profile.setCachePath(writable_folder(QStandardPaths::CacheLocation, QStringLiteral("webview")));

    AssetSchemeHandler scheme_handler(assets);
    profile.installUrlSchemeHandler(QByteArray(app_scheme.data(), qsizetype(app_scheme.size())), &scheme_handler);

    // Declared after profile and scheme_handler, so the window is destroyed before the handler and
    // the profile it refers to.
    MainWindow window(&profile, app_config.main_window);
    window.show();
    window.activateWindow();
    // The bare origin: the empty path answers the entry document, and the front end's
    // router starts at "/" rather than at "/index.html".
    window.load(QUrl(text(app_scheme) + QStringLiteral("://") + text(app_host) + u'/'));
    return QApplication::exec();
}

}  // namespace velmora
