// The script libraries that bind engine and page-model code, and those that
// bind the run-time routines of the platform: what report scripts may call
// beyond the classes registered for streaming. Start-up registers them once.
#pragma once

#include "platform/script/ScriptLibrary.h"

namespace ReportScriptLibraries {

// TatRLReportLibrary, TatRLParserLibrary, TatRLMetaFileLibrary and TatRLUtilsLibrary.
const TScriptLibrary &ReportLibrary();
const TScriptLibrary &ParserLibrary();
const TScriptLibrary &MetaFileLibrary();
const TScriptLibrary &UtilsLibrary();
// The System routines, TatSysUtilsLibrary, TatDateUtilsLibrary,
// TatVariantsLibrary, TatVarUtilsLibrary and TatClassesLibrary.
const TScriptLibrary &SystemLibrary();
const TScriptLibrary &SysUtilsLibrary();
const TScriptLibrary &DateUtilsLibrary();
const TScriptLibrary &VariantsLibrary();
const TScriptLibrary &VarUtilsLibrary();
const TScriptLibrary &ClassesLibrary();

// Registers every library above as automatic; a second call does nothing.
void RegisterLibraries();

} // namespace ReportScriptLibraries
