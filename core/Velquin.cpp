#include "velquin/Velquin.h"

// Placeholder until the facade lands.
namespace velquin {
struct Velquin::Impl {
    ProcessTransResult result;
};
Velquin::Velquin() : m_impl(std::make_unique<Impl>()) {}
Velquin::~Velquin() = default;
void Velquin::setCommSetting(const CommSetting&) {}
void Velquin::setLogManageMent(const LogManagement&) {}
void Velquin::setPaymentRequest(const PaymentRequest&) {}
void Velquin::setManageRequest(const ManageRequest&) {}
void Velquin::setBatchRequest(const BatchRequest&) {}
void Velquin::setReportRequest(const ReportRequest&) {}
const PaymentResponse* Velquin::getPaymentResponse() const { return nullptr; }
const ManageResponse* Velquin::getManageResponse() const { return nullptr; }
const BatchResponse* Velquin::getBatchResponse() const { return nullptr; }
const ReportResponse* Velquin::getReportResponse() const { return nullptr; }
const ProcessTransResult& Velquin::ProcessTrans() { return m_impl->result; }
void Velquin::CancelTrans() {}
int32_t Velquin::GetReportedStatus() { return -1; }
void Velquin::Dispose() {}
}  // namespace velquin
