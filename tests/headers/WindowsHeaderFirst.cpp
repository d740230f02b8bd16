// A Windows program's sources include <windows.h> before Velquin's headers as often as
// after. wingdi.h defines ERROR as 0; the headers set the macro aside while they declare
// ProcessTransResultCode::ERROR and give it back after, and such a program names the code
// ProcessTransResultCode::Error. Building this file (in the Windows build only) is the test.
#include <windows.h>

#include <velquin/CardMask.h>
#include <velquin/Properties.h>
#include <velquin/ResultText.h>
#include <velquin/velquin.h>
#include <velquin/velquin_c.h>

#include <windows.h>

#ifndef ERROR
#error "the headers lost wingdi.h's ERROR macro"
#endif
static_assert(ERROR == 0);

using velquin::ProcessTransResultCode;
static_assert(ProcessTransResultCode::Error == static_cast<ProcessTransResultCode>(0));
static_assert(static_cast<int>(ProcessTransResultCode::Error) == VELQUIN_ERROR);
static_assert(velquin::ProcessTransResult{}.Code == ProcessTransResultCode::Error);

// The C API's functions are declared for importing from velquin.dll.
const auto velquinCreate = &velquin_client_new;
