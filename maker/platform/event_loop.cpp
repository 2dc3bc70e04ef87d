/*
 * Handles waiting Qt events; does nothing when no application object exists.
 */
#include "platform/event_loop.h"

#include <QCoreApplication>

namespace tovik {

void ProcessWindowMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tovik
