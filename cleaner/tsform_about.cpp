// Info and Exit pages, and context help.
#include "tsform.h"

#include <host/app.h>
#include <host/shell.h>

namespace nimbrel {

void TSForm::buildAboutPage() {}
void TSForm::HTTPClick() {}
void TSForm::SendEmail() {}
void TSForm::Button6Click() {}
void TSForm::ExitNB() { close(); }
int TSForm::helpContextFor(const QWidget*) { return 0; }
void TSForm::showContextHelp(QWidget*) {}
bool TSForm::eventFilter(QObject* watched, QEvent* e) { return QWidget::eventFilter(watched, e); }

} // namespace nimbrel
