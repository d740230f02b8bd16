#pragma once

// Everything a point-of-sale application needs: #include <velquin/velquin.h>.
// Properties by name (velquin/Properties.h), results as text (velquin/ResultText.h) and
// card-data masking (velquin/CardMask.h) are included on their own where wanted.
#include "velquin/BatchRequest.h"
#include "velquin/BatchResponse.h"
#include "velquin/CommSetting.h"
#include "velquin/Event.h"
#include "velquin/LogManagement.h"
#include "velquin/ManageRequest.h"
#include "velquin/ManageResponse.h"
#include "velquin/PaymentRequest.h"
#include "velquin/PaymentResponse.h"
#include "velquin/ProcessTransResult.h"
#include "velquin/Recovery.h"
#include "velquin/ReportRequest.h"
#include "velquin/ReportResponse.h"
#include "velquin/SettingsError.h"
#include "velquin/VelquinFacade.h"
#include "velquin/export.h"
#include "velquin/version.h"
