// Writes both settings files, lets a new Velquin object read them, and shows how a
// transaction reports a setting it cannot use.
#include <velquin/velquin.h>

#include <cstdio>

int main() {
    velquin::CommSetting link;
    link.setCommType("TCP");
    link.setDestIP("127.0.0.1");
    link.setDestPort("10009");
    link.setTimeOut("60000");
    velquin::LogManagement log;
    log.LogFilePath = "";  // the working directory
    try {
        link.saveFile();  // ./commsetting.ini
        log.saveFile();   // ./LogSetting.ini
    } catch (const velquin::SettingsError& e) {
        std::fprintf(stderr, "cannot save settings: %s\n", e.what());
        return 1;
    }

    velquin::Velquin pos;  // reads ./commsetting.ini
    velquin::BatchRequest close;
    close.TransType = velquin::BatchRequest::ParseTransType("BATCHCLOSE");
    pos.setBatchRequest(close);

    velquin::CommSetting broken;
    broken.setCommType("TCP");
    broken.setTimeOut("0");  // not a usable time-out
    pos.setCommSetting(broken);
    const velquin::ProcessTransResult& result = pos.ProcessTrans();
    std::printf("code %d: %s\n", static_cast<int>(result.Code), result.Msg.c_str());
    return result.Msg == "TIMEOUT SET ERROR" ? 0 : 1;
}
