// Precompiled for the user-interface targets: the wx headers they all include.
#pragma once

#include <wx/wx.h>
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/docmdi.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>
#include <wx/mstream.h>
#include <wx/snglinst.h>
