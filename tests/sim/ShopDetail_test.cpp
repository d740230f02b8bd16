// The emulated terminal's local detail report: the payments it decided, found again by
// the report's filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Protocol.h"
#include "sim/Request.h"
#include "sim/Shop.h"

namespace velquin::sim {
namespace {

const std::string FS = "\x1c";
const std::string US = "\x1f";

Request request(const std::string& body) {
    static std::size_t index = 0;
    return makeRequest(frame(body), index++, 0);
}

// A credit sale of `amount` carrying `ecr` as its ECRRefNum.
std::string sale(const std::string& amount, const std::string& ecr) {
    return "T00" + FS + "1.40" + FS + "01" + FS + amount + FS + FS + ecr;
}

// R02 with the filters tender, type, card, record number, RefNum, AuthCode, ECRRefNum.
std::string detail(const std::string& type, const std::string& record, const std::string& ref,
                   const std::string& ecr) {
    return "R02" + FS + "1.40" + FS + FS + type + FS + FS + record + FS + ref + FS + FS + ecr + FS;
}

TEST(ShopDetail, FindsDecidedPaymentsByEveryFilter) {
    DeclineRules decline;
    decline.above = 1000;
    Shop shop(Shop::Rules{decline, false});
    shop.answer(request(sale("100", "A")), false);
    shop.answer(request(sale("5000", "B")), false);  // declined, still a record
    shop.answer(request(sale("200", "A")), false);   // the same ECRRefNum again
    shop.answer(request(sale("300", "C")), true);    // cancelled: never processed
    ASSERT_EQ(shop.records().size(), 3u);

    struct Case {
        const char* what;
        std::string request;
        std::vector<std::string> fields;  // result code, then fields 4.. as far as given
    };
    const std::vector<Case> cases = {
        {"by ECRRefNum, two matches: the first", detail("", "", "", "A"), {"000000", "2", "1"}},
        {"by ECRRefNum and record number", detail("", "3", "", "A"), {"000000", "1", "3"}},
        {"by RefNum", detail("", "", "2", ""), {"000000", "1", "2"}},
        {"by transaction type", detail("02", "", "", ""), {"100023"}},
        {"a declined payment", detail("01", "", "", "B"), {"000000", "1", "2"}},
        {"the cancelled one", detail("", "", "", "C"), {"100023"}},
        {"no filter at all", detail("", "", "", ""), {"000000", "3", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopAnswer a = shop.answer(request(c.request), false);
        std::vector<std::string> fields = split(a.body, '\x1c');
        ASSERT_GE(fields.size(), 4u);
        EXPECT_EQ(fields[0], "R03");
        EXPECT_EQ(fields[2], c.fields[0]);
        for (std::size_t i = 1; i < c.fields.size(); ++i) {
            ASSERT_GT(fields.size(), i + 3);
            EXPECT_EQ(fields[i + 3], c.fields[i]) << i;
        }
        if (c.fields[0] == "000000") {
            ASSERT_EQ(fields.size(), 17u);  // the whole layout, nothing beyond it
            const std::vector<std::string> trace = split(fields[12], '\x1f');
            EXPECT_EQ(trace.size(), 3u);
        } else {
            EXPECT_EQ(fields[3], "NOT FOUND");
        }
    }
}

// A terminal whose history does not reach back: restarted (or swapped), or one whose
// report covers only the open batch. Its "no record" is then no proof of anything.
TEST(ShopDetail, HistoryThatDoesNotReachBackFindsNoEarlierPayment) {
    struct Case {
        const char* what;
        bool openBatchOnly;
        std::string between;  // a request between the two sales; "" for the restart
        bool firstFound;      // the first sale is still found afterwards
    };
    const std::vector<Case> cases = {
        {"a restart that loses the records", false, "", false},
        {"a batch close, records kept", false, "B00" + FS + "1.40", true},
        {"a batch close, open batch only", true, "B00" + FS + "1.40", false},
        {"a batch clear, open batch only", true, "B04" + FS + "1.40", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop(Shop::Rules{{}, false, c.openBatchOnly});
        shop.answer(request(sale("100", "A")), false);
        if (c.between.empty()) {
            shop.forgetRecords();
        } else {
            shop.answer(request(c.between), false);
        }
        shop.answer(request(sale("200", "B")), false);
        auto found = [&](const std::string& ecr) {
            return split(shop.answer(request(detail("", "", "", ecr)), false).body, '\x1c')[2] ==
                   "000000";
        };
        EXPECT_EQ(found("A"), c.firstFound);
        EXPECT_TRUE(found("B"));
        EXPECT_EQ(shop.records().back().number, c.firstFound ? 2u : 1u);
    }
}

}  // namespace
}  // namespace velquin::sim
