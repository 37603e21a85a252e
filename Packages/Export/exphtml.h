// A view saved as a web page (.htm): the heading table (the table's title and the current item of
// every page dimension) and the view's cells as one table with nested headings, written through
// the HTML rendering.
//
// Numbers are grouped by thousands with the decimal and thousands symbols of the settings; a zero
// is written as 0. The HEAD carries the keywords of the table when it has any. Texts stay in the
// program's code page, bytes above 126 as character entities, so any browser shows them right.
//
// Like the other writers, the page goes to a temporary file that replaces the target only when
// complete: a rendering that fails, a write that fails and a Cancel in the job all leave an
// existing target as it was and no temporary file. The job is told the rows done.
#pragma once

#include <string>

#include "Log/status.h"

class GJobStatusBase;
class GViewModel;

[[nodiscard]] Status GExport_WriteHtmlPage(GViewModel* vm, const std::string& path, GJobStatusBase* job = nullptr);
