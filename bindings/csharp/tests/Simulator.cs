using System;
using System.Diagnostics;
using System.IO;
using System.Text.RegularExpressions;
using System.Threading;
using NUnit.Framework;
using Velquin;

namespace Velquin.Tests {
    /// <summary>A velquin-sim on a free loopback port ($VELQUIN_SIM, else on PATH), with the
    /// flags given; stopped on Dispose.</summary>
    public sealed class Simulator : IDisposable {
        private static readonly Regex Listening =
            new Regex(@"^velquin-sim: TCP listening on 127\.0\.0\.1:(\d+)$");
        private static readonly TimeSpan StartBound = TimeSpan.FromSeconds(10);

        private readonly Process process;
        private readonly System.Collections.Generic.List<Terminal> terminals =
            new System.Collections.Generic.List<Terminal>();
        private readonly ManualResetEventSlim started = new ManualResetEventSlim();
        private readonly System.Text.StringBuilder output = new System.Text.StringBuilder();

        public Simulator(params string[] flags) {
            string program = Environment.GetEnvironmentVariable("VELQUIN_SIM");
            if (string.IsNullOrEmpty(program)) program = "velquin-sim";
            var start =
                new ProcessStartInfo(program, "--tcp 127.0.0.1:0 " + string.Join(" ", flags)) {
                    UseShellExecute = false,
                    RedirectStandardOutput = true,
                    RedirectStandardError = true,
                };
            process = new Process { StartInfo = start };
            process.OutputDataReceived += (sender, e) => Take(e.Data);
            process.ErrorDataReceived += (sender, e) => Take(e.Data);
            process.Start();
            process.BeginOutputReadLine();
            process.BeginErrorReadLine();
            if (!started.Wait(StartBound)) {
                Dispose();
                Assert.Fail("velquin-sim did not start: " + Output);
            }
        }

        public int Port { get; private set; }

        public string Output {
            get { lock (output) return output.ToString(); }
        }

        /// <summary>A Terminal talking to this simulator, disposed with it.</summary>
        public Terminal Terminal(string journal = null) {
            var terminal = new Terminal(Link(journal));
            terminals.Add(terminal);
            return terminal;
        }

        /// <summary>Link settings for a Terminal talking to this simulator.</summary>
        public LinkSettings Link(string journal = null) {
            return new LinkSettings {
                CommType = "TCP", IP = "127.0.0.1", Port = Port, Timeout = 10000, Journal = journal,
            };
        }

        private void Take(string line) {
            if (line == null) return;
            lock (output) output.AppendLine(line);
            Match m = Listening.Match(line);
            if (m.Success && !started.IsSet) {
                Port = int.Parse(m.Groups[1].Value);
                started.Set();
            }
        }

        public void Dispose() {
            foreach (var terminal in terminals) terminal.Dispose();
            try {
                if (!process.HasExited) {
                    process.Kill();
                    process.WaitForExit(5000);
                }
            } catch (InvalidOperationException) {
            }
            process.Dispose();
        }
    }

    /// <summary>Each test in a fresh working directory: the library writes its log there and
    /// reads commsetting.ini from it.</summary>
    public abstract class InTempDirectory {
        private string previous;
        protected string Directory { get; private set; }

        [SetUp]
        public void EnterTempDirectory() {
            previous = Environment.CurrentDirectory;
            Directory =
                Path.Combine(Path.GetTempPath(), "velquin-cs-" + Guid.NewGuid().ToString("N"));
            System.IO.Directory.CreateDirectory(Directory);
            Environment.CurrentDirectory = Directory;
        }

        [TearDown]
        public void LeaveTempDirectory() {
            Environment.CurrentDirectory = previous;
            System.IO.Directory.Delete(Directory, true);
        }
    }
}
