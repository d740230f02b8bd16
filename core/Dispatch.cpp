// Hands the set request to its family packer and the reply body to its family unpacker.
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/packBatch.h"
#include "batch/unpackBatch.h"
#include "config/PathCheck.h"
#include "core/CardMask.h"
#include "core/InputDetail.h"
#include "core/Messages.h"
#include "core/PackSupport.h"
#include "core/Parse.h"
#include "core/ReplyEngine.h"
#include "core/VelquinImpl.h"
#include "core/common.h"
#include "manage/packManage.h"
#include "manage/unpackManage.h"
#include "payment/packPayment.h"
#include "payment/unpackPayment.h"
#include "report/packReport.h"
#include "report/unpackReport.h"

namespace velquin {

namespace {

constexpr std::string_view kPackTrans = "Velquin::Velquin::packTrans";
constexpr std::string_view kUnpackTrans = "Velquin::Velquin::unpackTrans";
constexpr std::string_view kVerifyPath = "Velquin::Velquin::verifyPath";

std::string packError(int32_t code) {
    return msg::kPackError + std::to_string(code);
}

// The two digits after the command letter ("T01" -> 1); none when item 0 is no command code.
std::optional<int32_t> commandNumber(const std::string& code) {
    if (code.size() < 3 || !std::isdigit(static_cast<unsigned char>(code[1])) ||
        !std::isdigit(static_cast<unsigned char>(code[2])))
        return std::nullopt;
    return (code[1] - '0') * 10 + (code[2] - '0');
}

// The reply command that answers a request frame (STX, command code, ...): the same letter
// and the next number ("T00" -> "T01"); none when the frame holds no command code.
std::optional<std::string> answerTo(const std::string& frame) {
    if (frame.size() < 4) return std::nullopt;
    std::string request = frame.substr(1, 3);
    std::optional<int32_t> number = commandNumber(request);
    if (!number || *number >= 99) return std::nullopt;
    const int32_t next = *number + 1;
    return std::string{request[0], static_cast<char>('0' + next / 10),
                       static_cast<char>('0' + next % 10)};
}

std::string name(std::span<const std::string_view> table, int64_t index,
                 std::string_view fallback) {
    return std::string(common::nameAt(table, index, fallback));
}

// A 1-based selector: names[selector - 1].
std::string name1(std::span<const std::string_view> table, int64_t selector,
                  std::string_view fallback) {
    return name(table, selector - 1, fallback);
}

// One line per transaction saying what was done and how the terminal answered.
template <class Response>
void writeSummary(Log& log, const Response& response, const std::string& what, const char* success,
                  const char* failure) {
    if (response.ResultCode.value_or("") == "000000") {
        log.writeLog(LOG_DEBUG, "Velquin", __LINE__, kUnpackTrans, what + success);
    } else {
        // The terminal's free text: the fail-closed rule.
        log.writeLog(LOG_ERROR, "Velquin", __LINE__, kUnpackTrans,
                     what + failure + maskCardNumbers(response.ResultTxt.value_or("")));
    }
}

}  // namespace

int32_t Velquin::Impl::packTrans() {
    if (m_paymentrequest) {
        int32_t r = packPayment::pack(&*m_paymentrequest, m_sRequest, &m_transResult.Detail);
        if (r < 0) {
            m_transResult.Msg = packError(r);
            logError(__LINE__, kPackTrans, "Pack paymentrequest error =" + std::to_string(r));
            return r;
        }
        int32_t s = verifyPath(m_paymentrequest->SigSavePath);
        if (s < 0) {
            logError(__LINE__, kPackTrans, "The signature save path invalid");
            m_transResult.Msg = packError(s);
            return s;
        }
        m_ProcessType = processType::PAYMENT;
        return 0;
    }
    if (m_managerequest) {
        int32_t r = packManage::pack(&*m_managerequest, m_sRequest, std::string(trim(commType)),
                                     &m_transResult.Detail);
        if (r < 0) {
            m_transResult.Msg = r == packcode::kNothingToSend ? msg::kReadError : packError(r);
            logError(__LINE__, kPackTrans, "Pack managerequest error =" + std::to_string(r));
            return r;
        }
        m_ProcessType = processType::MANAGE;
        if (m_managerequest->TransType == 5) {  // GETSIGNATURE
            int32_t s = verifyPath(m_managerequest->SigSavePath);
            if (s < 0) {
                logError(__LINE__, kPackTrans, "The signature save path invalid");
                m_transResult.Msg = packError(s);
                return s;
            }
        }
        return 0;
    }
    if (m_batchrequest) {
        int32_t r = packBatch::pack(&*m_batchrequest, m_sRequest, &m_transResult.Detail);
        if (r < 0) {
            m_transResult.Msg = packError(r);
            logError(__LINE__, kPackTrans, "Pack batchrequest error =" + std::to_string(r));
        }
        m_ProcessType = processType::BATCH;
        return r;
    }
    if (m_reportrequest) {
        int32_t r = packReport::pack(&*m_reportrequest, m_sRequest, &m_transResult.Detail);
        if (r < 0) {
            m_transResult.Msg = packError(r);
            logError(__LINE__, kPackTrans, "Pack reportrequest error =" + std::to_string(r));
        }
        m_ProcessType = processType::REPORT;
        return r;
    }
    m_ProcessType = processType::UNKNOWN;
    m_transResult.Msg = msg::kRequestNotSet;
    m_transResult.Detail =
        "no request is set: expected one given with setPaymentRequest, setManageRequest, "
        "setBatchRequest or setReportRequest before ProcessTrans";
    logError(__LINE__, kPackTrans, "REQUESTNOTSET ERROR");
    return packcode::kNotSet;
}

int32_t Velquin::Impl::verifyPath(const std::string& path) {
    std::string normalized;
    std::string_view why;
    switch (checkFolder(path, &normalized)) {
        case FolderCheck::Usable:
            m_SigSavePath = normalized;
            return 0;
        case FolderCheck::Invalid:
            logError(__LINE__, kVerifyPath, "Path invalid");
            why = ", which is no folder name";
            break;
        case FolderCheck::Missing:
            logError(__LINE__, kVerifyPath, "Path not exists");
            why = ", which does not exist";
            break;
        case FolderCheck::NotWritable:
            logError(__LINE__, kVerifyPath, "The desticated folder are proctected");
            why = ", which this process may not write to";
            break;
    }
    m_transResult.Detail = inputdetail::detail(
        "SigSavePath", inputdetail::textIs(path) + std::string(why), inputdetail::kSigSavePath);
    return packcode::kBadSignatureFolder;
}

void Velquin::Impl::unpackTrans() {
    auto fail = [this](int32_t line, const char* msg, const std::string& record) {
        m_transResult.Code = ProcessTransResultCode::ERROR;
        m_transResult.Msg = msg;
        logError(line, kUnpackTrans, record);
    };
    if (m_sResponse.size() < 3) {
        fail(__LINE__, msg::kUnpackShort, "unpackTrans,response length < 3");
        return;
    }
    std::vector<std::string> items = splitKeepEmpty(m_sResponse, std::string_view(&common::FS, 1));
    std::optional<int32_t> command = commandNumber(items[0]);
    if (!command) {
        // A reply must start with a command code (a letter and two digits).
        fail(__LINE__, msg::kUnpackError,
             "unpackTrans,invalid command =" + maskCardNumbers(items[0]));
        return;
    }
    // Only the answer to the request that went out is unpacked: a reply of another command
    // (one a terminal still delivers for an earlier, abandoned transaction) says nothing
    // about this one, whatever its result code.
    // The cancel's own reply "A15" may answer a management request the cancel ended.
    if (!m_sRequest.empty()) {
        std::optional<std::string> expected = answerTo(m_sRequest.front());
        const bool cancelAnswer = items[0] == "A15" && expected && (*expected)[0] == 'A';
        if (expected && items[0] != *expected && !cancelAnswer) {
            const std::string what = "the reply " + maskCardNumbers(items[0]) +
                                     " does not answer the request " +
                                     m_sRequest.front().substr(1, 3);
            fail(__LINE__, msg::kUnpackError, "unpackTrans," + what);
            m_transResult.Detail = what;
            return;
        }
    }

    const char* family = "";
    int32_t u = 0;
    switch (m_ProcessType) {
        case processType::PAYMENT: {
            if (!m_paymentrequest) {
                fail(__LINE__, msg::kNoPaymentRequest, "Invalid ptr of PAYMENT REQUEST");
                return;
            }
            const PaymentRequest& req = *m_paymentrequest;
            family = "PaymentResponse";
            u = unpackPayment().unpack(*command, items, m_paymentresponse, req.TenderType,
                                       m_SigSavePath);
            if (u >= 0 && m_paymentresponse) {
                writeSummary(*m_log, *m_paymentresponse,
                             "Payment_" +
                                 name(common::slTrend, req.TenderType, "TenderType(NULL)") + "_" +
                                 name(common::slTrans, req.TransType, "TransType(NULL)"),
                             " Success!", " Fail!,ResultTxt =");
            }
            break;
        }
        case processType::MANAGE: {
            ManageRequest req = m_managerequest.value_or(ManageRequest{});
            family = "ManageResponse";
            u = unpackManage().unpack(*command, items, m_manageresponse, m_SigSavePath);
            if (u >= 0 && m_manageresponse) {
                writeSummary(*m_log, *m_manageresponse,
                             "Manage_" +
                                 name1(common::slManageTrans, req.TransType, "TransType(NULL)") +
                                 "_" + name(common::slTrend_x, req.EDCType, "EDCType(NULL)"),
                             " Success!", " Fail!,ResultTxt =");
            }
            break;
        }
        case processType::BATCH: {
            BatchRequest req = m_batchrequest.value_or(BatchRequest{});
            family = "BatchResponse";
            u = unpackBatch().unpack(*command, items, m_batchresponse);
            if (u >= 0 && m_batchresponse) {
                writeSummary(*m_log, *m_batchresponse,
                             "Batch_" +
                                 name1(common::slBatchTrans, req.TransType, "TransType(NULL)") +
                                 "_" + name(common::slTrend_x, req.EDCType, "EDCType(NULL)"),
                             " Success!", " Fail!,ResultTxt =");
            }
            break;
        }
        case processType::REPORT: {
            if (!m_reportrequest) {
                fail(__LINE__, msg::kNoReportRequest, "Invalid ptr of REPORT REQUEST");
                return;
            }
            const ReportRequest& req = *m_reportrequest;
            family = "ReportResponse";
            u = unpackReport().unpack(*command, items, m_reportresponse, req.EDCType);
            if (u >= 0 && m_reportresponse) {
                // The payment type names start at 1: 0 ("UNKNOWN") has no name here.
                std::string paymentType =
                    req.PaymentType >= 1
                        ? name(common::slTrans, req.PaymentType, "PaymentType(NULL)")
                        : "PaymentType(NULL)";
                writeSummary(*m_log, *m_reportresponse,
                             "Report_" +
                                 name1(common::slReportTrans, req.TransType, "TransType(NULL)") +
                                 "_" + name(common::slTrend_x, req.EDCType, "EDCType(NULL)") + "_" +
                                 name1(common::slCardType, req.CardType, "CardType(NULL)") + "_" +
                                 paymentType,
                             " Succecss!", " Fail!ResultTxt =");
            }
            break;
        }
        case processType::UNKNOWN:
            fail(__LINE__, msg::kUnknownRequest, msg::kUnknownRequest);
            return;
    }
    if (u < 0) {
        fail(__LINE__, msg::kUnpackError,
             std::string("unpack ") + family + " Error =" + std::to_string(u));
        return;
    }
    m_transResult.Code = ProcessTransResultCode::OK;
    m_transResult.Msg = msg::kSucc;
}

}  // namespace velquin
