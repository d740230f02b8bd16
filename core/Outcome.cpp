// What the caller may do next after a transaction: the Outcome, the Detail in words and the
// ECRRefNum that went out (or that the journal's entry names).
#include <optional>
#include <string>

#include "core/VelquinImpl.h"

namespace velquin {

std::optional<std::string> Velquin::Impl::replyResultCode() const {
    if (m_paymentresponse) return m_paymentresponse->ResultCode.value_or("");
    if (m_manageresponse) return m_manageresponse->ResultCode.value_or("");
    if (m_batchresponse) return m_batchresponse->ResultCode.value_or("");
    if (m_reportresponse) return m_reportresponse->ResultCode.value_or("");
    return std::nullopt;
}

void Velquin::Impl::settleOutcome() {
    ProcessTransResult& r = m_transResult;
    std::optional<std::string> code =
        r.Code == ProcessTransResultCode::OK ? replyResultCode() : std::optional<std::string>();
    if (code) {
        r.Outcome =
            *code == "000000" ? ProcessTransOutcome::Accepted : ProcessTransOutcome::Refused;
    } else if (!m_link.requestWritten) {
        // Refused settings, a pack error, no port or no connection: nothing went out.
        r.Outcome = ProcessTransOutcome::NotDelivered;
    } else if (m_link.refusedByNak && m_link.framesAcknowledged == 0) {
        // A NAK to every sending of the first frame: the terminal took none of it.
        r.Outcome = ProcessTransOutcome::NotDelivered;
    } else {
        // The request may have reached the terminal and no reply was understood.
        r.Outcome = ProcessTransOutcome::Unknown;
    }

    if (r.Detail.empty() && r.Code != ProcessTransResultCode::OK && m_link.ran) {
        if (!m_sResponse.empty()) {
            r.Detail = "the reply could not be unpacked (" + r.Msg + ")";
        } else if (r.Code == ProcessTransResultCode::TimeOut) {
            r.Detail = "time-out while " + m_link.stepText;
            if (m_link.graceGiven) r.Detail += "; the cancel sent then was not answered in time";
        } else {
            r.Detail = r.Msg + " while " + m_link.stepText;
        }
    }
    // Also for a payment that never went out once the journal has its entry: the
    // application acknowledges it by this number.
    if ((m_link.requestWritten || journalEntryWritten()) && m_paymentrequest) {
        r.ECRRefNum = m_sentECRRefNum;
    }
    journalEnd();
}

}  // namespace velquin
