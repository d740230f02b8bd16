/*
 * Runs sales against the simulated terminal over its serial front, then reads the recorder to
 * count the bytes of the last sale in each direction. Those counts become line times through
 * wireUs, and the sizes of the terminal's single writes go to ptyPacedUs for the paced figure.
 */
#include "e2e/SerialRow.h"

#include <string>
#include <vector>

#include "e2e/PtyPacing.h"
#include "e2e/Sale.h"
#include "sim/Recorder.h"
#include "sim/SerialFront.h"
#include "sim/Terminal.h"

namespace velquin::bench {
namespace {

// Ten bit times per byte: 96 bytes at 9600 baud are 960 bits, or 100000 µs.
double wireUs(std::size_t bytes, unsigned baud) {
    return static_cast<double>(bytes) * 10.0 / baud * 1e6;
}

}  // namespace

SerialRow runSerialRow(unsigned baud, int warmup, int count) {
    sim::Terminal terminal;
    sim::SerialFront front(terminal, {baud});
    CommSetting s;
    s.setCommType("UART");
    s.setSerialPort(front.devicePath());
    s.setBaudRate(std::to_string(baud));
    s.setTimeOut("60000");
    SaleRun run = runSales(s, warmup, count);

    // The last sale's bytes: from its request frame on (the line is one connection).
    const std::vector<sim::Event> events = terminal.recorder().events(0);
    // Ends on the last request: requests at 0, 6 and 12 give 12. With none it stays 0 and all
    // events count.
    std::size_t from = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].isRequest()) from = i;
    std::size_t terminalBytes = 0, clientBytes = 0;
    std::vector<std::size_t> writes;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == sim::Event::Kind::Written) {
            terminalBytes += events[i].bytes.size();
            writes.push_back(events[i].bytes.size());
        } else if (events[i].received()) {
            clientBytes += events[i].bytes.size();
        }
    }
    SerialRow row;
    row.sale = summarize(run.latencyUs);
    // threadCpuUs leaves out the warm-up, so the divisor is count alone, which must be above zero.
    row.cpuUs = run.threadCpuUs / count;
    row.wireUs = wireUs(terminalBytes, baud);
    row.bothWaysUs = wireUs(terminalBytes + clientBytes, baud);
    row.pacedUs = summarize(ptyPacedUs(writes, baud, 5)).median;
    row.failures = run.failures;
    return row;
}

}  // namespace velquin::bench
