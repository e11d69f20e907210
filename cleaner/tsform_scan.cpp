// Scan page: drive and file-type lists, the scan run, and the result list with deletion.
#include "tsform.h"

#include "statusbar.h"

#include <host/app.h>

namespace nimbrel {

void TSForm::buildScanPage() {}
void TSForm::TabScanInit() {}
void TSForm::cExtClick() {}
void TSForm::selectClick() {}
void TSForm::deselectClick() {}
void TSForm::AddClick() {}
void TSForm::RemoveClick() {}
void TSForm::bScanClick() {}
void TSForm::bSelAllClick() {}
void TSForm::bClearAllClick() {}
void TSForm::bDeleteClick() {}
void TSForm::ListFilesSelectItem(int, bool) {}
std::vector<std::string> TSForm::fileTypes() const { return {}; }
void TSForm::setFileTypes(const std::vector<std::string>&) {}

} // namespace nimbrel
