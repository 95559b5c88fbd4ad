"""`check --history` and `ravelcrest history`, end to end on SQLite: every
run recorded, two parallel runs at once lose nothing, a killed run leaves
the earlier ones whole, a history of a later version is refused, and the
series prints as a table or JSON."""
import json
import signal
import sqlite3
import subprocess

from review_support import BIN, edited, ravelcrest


def test_runs_are_recorded_and_printed(models, tmp_path):
    db = tmp_path / "history.sqlite"
    assert ravelcrest("check", models, "--results", tmp_path / "r0", "--history", db, "--build", "b1").returncode == 0
    edited(models, tmp_path)  # a third, unrecorded run
    assert ravelcrest("check", models, "--results", tmp_path / "r1", "--history", db, "--build", "b2").returncode == 1
    table = ravelcrest("history", models / "bolt.vxlprt", "--history", db, "--check", "TestEdgeCount")
    assert table.returncode == 0, table.stderr
    lines = table.stdout.splitlines()
    assert len(lines) == 3 and "b1" in lines[1] and "BASELINE CREATED" in lines[1] and "b2" in lines[2] and "WARNING" in lines[2]
    assert lines[2].rstrip().endswith("4 -> 2")
    series = json.loads(ravelcrest("history", "bolt.vxlprt", "--history", db, "--json", "--last", "1").stdout)
    assert {p["build"] for p in series} == {"b2"} and len({p["check"] for p in series}) == len(series) > 3
    assert all(p["seconds"] > 0 for p in series)
    with sqlite3.connect(db) as c:
        (options,) = c.execute("SELECT options FROM history_runs WHERE build = 'b2'").fetchone()
    assert "tolerance=5 %" in options and "checks=all" in options
    none = ravelcrest("history", "nothing.vxlprt", "--history", db)
    assert none.returncode == 1 and "no recorded runs" in none.stdout
    assert "no history database" in ravelcrest("history", "x", "--history", tmp_path / "none.sqlite").stderr


def test_two_parallel_runs_at_once_lose_nothing_and_a_killed_run_leaves_the_rest(models, tmp_path):
    db = tmp_path / "h.sqlite"
    # Open times are left out of the comparison: two runs at once on a loaded
    # machine move them past any tolerance.
    runs = [subprocess.Popen([BIN, "check", models, "--results", tmp_path / f"r{i}", "-j", "2", "--history", db,
                              "--time-floor", "60"], stdout=subprocess.PIPE, stderr=subprocess.PIPE) for i in range(2)]
    for p in runs:
        p.communicate(timeout=300)
        assert p.returncode == 0
    with sqlite3.connect(db) as c:
        assert c.execute("SELECT count(*) FROM history_runs").fetchone() == (2,)
        per_run = c.execute("SELECT run, count(*) FROM history_values GROUP BY run").fetchall()
    assert len(per_run) == 2 and per_run[0][1] == per_run[1][1] > 10
    killed = subprocess.Popen([BIN, "check", models, "--results", tmp_path / "rk", "--history", db],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    killed.stdout.readline()
    killed.send_signal(signal.SIGKILL)
    killed.communicate(timeout=60)
    with sqlite3.connect(db) as c:
        assert c.execute("PRAGMA integrity_check").fetchone() == ("ok",)
        assert c.execute("SELECT count(*) FROM history_runs").fetchone()[0] == 2
        assert c.execute("SELECT count(*) FROM history_values").fetchone()[0] == 2 * per_run[0][1]


def test_a_history_of_a_later_version_is_refused_before_the_run(models, tmp_path):
    db = tmp_path / "h.sqlite"
    assert ravelcrest("check", models / "bolt.vxlprt", "--results", tmp_path / "r", "--history", db).returncode == 0
    with sqlite3.connect(db) as c:
        c.execute("UPDATE history_meta SET value = '7' WHERE name = 'format'")
    run = ravelcrest("check", models / "bolt.vxlprt", "--results", tmp_path / "r2", "--history", db)
    assert run.returncode == 2 and "later version of ravelcrest" in run.stderr
    assert "DOCUMENT" not in run.stdout
    assert "needs --history" in ravelcrest("check", models, "--results", tmp_path / "r3", "--timing-trend", "3").stderr
    junk = tmp_path / "junk.sqlite"
    junk.write_text("not a database at all" * 100)
    bad = ravelcrest("check", models / "bolt.vxlprt", "--results", tmp_path / "r4", "--history", junk)
    assert bad.returncode == 2 and "history" in bad.stderr


def test_the_report_charts_each_value_over_the_recorded_runs(models, tmp_path):
    db = tmp_path / "h.sqlite"
    for i in range(3):
        assert ravelcrest("check", models / "bolt.vxlprt", "--results", tmp_path / f"r{i}", "--history", db).returncode == 0
    edited(models, tmp_path)
    run = ravelcrest("check", models / "bolt.vxlprt", "--results", tmp_path / "r9", "--history", db,
                     "--report", tmp_path / "report.html")
    assert run.returncode == 1
    html = (tmp_path / "report.html").read_text()
    assert html.count('<figure class="trend" data-check="TestEdgeCount"><figcaption>TestEdgeCount, last 4 runs') == 1
    assert html.count("<svg class=\"history\"") >= 3


def test_a_connection_strings_password_stays_out_of_the_errors(models, tmp_path):
    # Nothing listens on port 1: the connection fails, and the error names the
    # history without the password, quoted or in a URI.
    for location in ("host=127.0.0.1 port=1 password=s3cretPW dbname=h connect_timeout=5",
                     "host=127.0.0.1 port=1 password='s3cret PW' dbname=h connect_timeout=5",
                     "postgresql://x:s3cretPW@127.0.0.1:1/h?connect_timeout=5"):
        for args in (["history", "--history", location, models / "bolt.vxlprt"],
                     ["check", models / "bolt.vxlprt", "--results", tmp_path / "r", "--history", location]):
            run = ravelcrest(*args)
            assert run.returncode == 2, run.stderr
            assert "127.0.0.1" in run.stderr and "s3cret" not in run.stderr, run.stderr
