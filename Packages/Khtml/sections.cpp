// The sections of the documentation pages that are not written yet: each answers 5012, so a page
// that asks for one is not written. Each moves to a file of its own when it is written.
#include "Khtml/khtml.h"
#include "Log/log.h"

Status GKhtml_RenderSummary(HtmlRenderContext&, GSummaryFilter&) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
Status GKhtml_RenderStatistics(HtmlRenderContext&, GStatisticsFilter&) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
Status GKhtml_WriteDimensionDefinitions(HtmlRenderContext&, const GTableFileFilter&) {
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}
Status GKhtml_RenderFootnotes(HtmlRenderContext&, GTableFileFilter&) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
Status GKhtml_RenderSourceFields(HtmlRenderContext&, GExtractFilter&) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
