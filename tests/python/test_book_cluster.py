"""The same book valued in this process and on Dask distributed: the same table, key-rate columns
included, bit for bit, in the same order, and the same hedge; partitions that give every worker
work, a local cluster that takes no fixed port, a scheduler that does not answer or has no worker
reported before any input is read, and a cluster lost during the valuation reported in a line."""

import json
import logging
import subprocess
import sys
import time

import distributed
import pandas as pd
import psutil
import pytest

from conftest import BOOK_DATE, BOOK_MARKET
from vandrel_book import ClusterError, generate_book, run, run_book
from vandrel_book.cli import main

PARTITION_SIZE = 40


@pytest.fixture(scope="module")
def book():
    return generate_book(BOOK_MARKET, BOOK_DATE, 1200, pool=150)


@pytest.fixture(scope="module")
def in_process(book):
    return run_book(BOOK_MARKET, book, BOOK_DATE, partition_size=PARTITION_SIZE, key_rates=True)


def listening(process):
    """The addresses this process and its children listen on."""
    return [(connection.laddr.ip, connection.laddr.port) for each in (process, *process.children(recursive=True))
            for connection in each.net_connections("tcp") if connection.status == psutil.CONN_LISTEN]


def test_two_worker_processes_value_the_book_as_this_process_does(book, in_process, monkeypatch, capsys):
    ports = []

    def value_and_look(*arguments):
        ports.extend(listening(psutil.Process()))
        return valuing(*arguments)

    valuing = run.value_on_cluster
    monkeypatch.setattr(run, "value_on_cluster", value_and_look)
    on_cluster = run_book(BOOK_MARKET, book, BOOK_DATE, workers=2, key_rates=True, progress=True)
    info = on_cluster.run
    # By default four partitions per worker thread, whatever the partitions in this process.
    assert (info.where, info.workers, info.partition_size) == ("a local cluster", 2, -(-info.distinct_instruments // 8))
    assert info.partitions == -(-info.distinct_instruments // info.partition_size) > 2
    # The scheduler, its web server and the workers', on the loopback and on no fixed port.
    assert ports and all(ip == "127.0.0.1" for ip, _ in ports) and 8787 not in {port for _, port in ports}
    told = capsys.readouterr().err.splitlines()
    assert told[0] == "Starting a local cluster of 2 worker processes ..."
    assert told[1].startswith("Starting a local cluster of 2 worker processes: done in ")
    valued = f"{info.distinct_instruments:,}"
    assert told[-1].startswith(f"valued {valued} of {valued} instruments (100%) in ")
    pd.testing.assert_frame_equal(on_cluster.table, in_process.table, check_exact=True)
    assert on_cluster.table.columns[-2].startswith("krd_")
    pd.testing.assert_frame_equal(on_cluster.hedge.profile, in_process.hedge.profile, check_exact=True)
    assert on_cluster.table["position_id"].tolist() == book["position_id"].tolist()
    # The book holds matured bonds: their rows fail on the workers as they do here.
    assert in_process.table["error"].notna().any() and in_process.table["error"].isna().sum() > 1000


def test_a_running_cluster_is_reached_by_its_address(book, in_process):
    with distributed.LocalCluster(n_workers=1, processes=False, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        there = run_book(BOOK_MARKET, book, BOOK_DATE, scheduler=cluster.scheduler_address,
                         partition_size=PARTITION_SIZE)
    assert (there.run.where, there.run.workers, there.run.partitions) == (
        f"the cluster at {cluster.scheduler_address}", 1, -(-there.run.distinct_instruments // PARTITION_SIZE))
    # Without key rates: the table is the same but for their columns.
    pd.testing.assert_frame_equal(there.table, in_process.table[there.table.columns], check_exact=True)


@pytest.mark.parametrize("address, reason", [
    ("tcp://127.0.0.1:1", "Timed out trying to connect to tcp://127.0.0.1:1 after 0.2 s"),
    ("nowhere://127.0.0.1:1", "unknown address scheme 'nowhere'"),
])
def test_a_scheduler_that_cannot_be_reached_fails_before_the_inputs_are_read(address, reason, tmp_path):
    with pytest.raises(ClusterError) as failed:
        run_book(tmp_path / "absent.csv", tmp_path / "absent.csv", BOOK_DATE, scheduler=address, connect_timeout=0.2)
    assert str(failed.value).startswith(f"the Dask scheduler at {address} cannot be reached: ")
    assert reason in str(failed.value) and isinstance(failed.value.__cause__, (OSError, ValueError))


def test_a_scheduler_without_workers_fails_before_the_inputs_are_read(tmp_path):
    with distributed.LocalCluster(n_workers=0, processes=False, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        with pytest.raises(ClusterError) as failed:
            run_book(tmp_path / "absent.csv", tmp_path / "absent.csv", BOOK_DATE, scheduler=cluster.scheduler_address,
                     connect_timeout=0.5)
    assert str(failed.value) == (f"the Dask cluster at {cluster.scheduler_address} has no worker: none joined its "
                                 "scheduler within 0.5 s")
    assert isinstance(failed.value.__cause__, TimeoutError)


def dask_process(module, *options):
    return subprocess.Popen([sys.executable, "-m", f"distributed.cli.{module}", "--host", "127.0.0.1",
                             "--no-dashboard", *options], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@pytest.fixture
def cluster_processes(tmp_path):
    """A scheduler and one worker (no nanny to start it again), each a process of its own: the
    scheduler's address and both processes."""
    file = tmp_path / "scheduler.json"
    processes = {"scheduler": dask_process("dask_scheduler", "--port", "0", "--scheduler-file", file)}
    try:
        processes["worker"] = dask_process("dask_worker", "--scheduler-file", file, "--nthreads", "1", "--no-nanny")
        deadline = time.monotonic() + 120
        while not file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(file.read_text())["address"]
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(1, timeout=120)
        yield address, processes
    finally:
        for process in processes.values():
            process.kill()
            process.wait()


@pytest.mark.parametrize("lost", ["scheduler", "worker"])
def test_a_cluster_lost_during_the_valuation_fails_in_a_line(lost, cluster_processes, book, tmp_path, monkeypatch,
                                                             capfd):
    address, processes = cluster_processes
    sharing = run.worker_threads

    def share_then_lose(*arguments):
        # Once the market is on the worker, before the partitions go to it.
        shares = sharing(*arguments)
        processes[lost].kill()
        processes[lost].wait()
        return shares

    monkeypatch.setattr(run, "worker_threads", share_then_lose)
    book.to_csv(tmp_path / "book.csv", index=False)
    status = main(["--market", str(BOOK_MARKET), "--book", str(tmp_path / "book.csv"), "--date",
                   BOOK_DATE.isoformat(), "--scheduler", address, "--out", str(tmp_path / "risk.csv"),
                   "--partition-size", str(PARTITION_SIZE), "--no-progress"])
    # Dask's own log of the loss, tracebacks and all, is not shown.
    printed = capfd.readouterr()
    assert (status, printed.out) == (5, "")
    [line] = printed.err.splitlines()
    assert line.startswith(f"vandrel-risk: the valuation on the cluster at {address} failed")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["book.csv", "scheduler.json"]
