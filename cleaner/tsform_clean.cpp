// Clean page: system folders, the directory purge, the clean run, the user directory list and
// the start-up option.
#include "tsform.h"

#include "statusbar.h"

#include <host/app.h>
#include <host/errors.h>

namespace nimbrel {

void TSForm::buildCleanPage() {}
std::string TSForm::GetTemp() const { return {}; }
std::string TSForm::GetWhereDir(const std::string&) const { return {}; }
void TSForm::DelDir(const std::string&, const std::string&) {}
void TSForm::bCleanNowClick() {}
void TSForm::UpdateDel(std::int32_t) {}
void TSForm::CheckBootClick() {}
void TSForm::Edit1Change() {}
void TSForm::Edit1KeyPress(char) {}
void TSForm::Button1Click() {}
void TSForm::Button2Click() {}
void TSForm::Button3Click() {}
void TSForm::Button4Click() {}
void TSForm::ListBox1Click() {}
std::vector<std::string> TSForm::userDirectories() const { return {}; }
void TSForm::addUserDirectory(const std::string&) {}

} // namespace nimbrel
