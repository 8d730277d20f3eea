/*
 * Opens an address through the desktop's URL handler, on the application's thread, and falls back
 * to a second opener when the handler fails or rejects the address.
 */
#include "ui/controls/DesktopUrlOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

#include "platform/SystemUrlOpener.h"

namespace quillon {

DesktopUrlOpener::DesktopUrlOpener(std::unique_ptr<UrlOpener> fallback)
    : fallback_(fallback ? std::move(fallback) : std::make_unique<SystemUrlOpener>()) {}

DesktopUrlOpener::~DesktopUrlOpener() = default;

UrlOpenResult DesktopUrlOpener::Open(const std::string& address) {
  QCoreApplication* application = QCoreApplication::instance();
  // Without an application object, the handler is asked on the calling thread.
  if (application != nullptr && QThread::currentThread() != application->thread()) {
    UrlOpenResult result = UrlOpenResult::kUnknownFailure;
    // The blocking call keeps the captured result alive until the call returns.
    QMetaObject::invokeMethod(
        application, [&] { result = Open(address); }, Qt::BlockingQueuedConnection);
    return result;
  }
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (url.isValid() && !url.isRelative() && QDesktopServices::openUrl(url)) {
    return UrlOpenResult::kOpened;
  }
  return fallback_->Open(address);
}

}  // namespace quillon
