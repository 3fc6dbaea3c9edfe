"""The same book valued in this process and on Dask distributed: the same table, key-rate columns
included, bit for bit, in the same order, and the same hedge."""

import logging

import distributed
import pandas as pd
import pytest

from conftest import BOOK_DATE, BOOK_MARKET
from vandrel_book import generate_book, run_book

PARTITION_SIZE = 40


@pytest.fixture(scope="module")
def book():
    return generate_book(BOOK_MARKET, BOOK_DATE, 1200, pool=150)


@pytest.fixture(scope="module")
def in_process(book):
    return run_book(BOOK_MARKET, book, BOOK_DATE, partition_size=PARTITION_SIZE, key_rates=True)


def test_two_worker_processes_value_the_book_as_this_process_does(book, in_process):
    on_cluster = run_book(BOOK_MARKET, book, BOOK_DATE, workers=2, partition_size=PARTITION_SIZE, key_rates=True)
    run = on_cluster.run
    assert (run.where, run.workers, run.partitions) == ("a local cluster", 2, -(-run.distinct_instruments // 40))
    assert run.partitions > 2
    pd.testing.assert_frame_equal(on_cluster.table, in_process.table, check_exact=True)
    assert on_cluster.table.columns[-2].startswith("krd_")
    pd.testing.assert_frame_equal(on_cluster.hedge.profile, in_process.hedge.profile, check_exact=True)
    assert on_cluster.table["position_id"].tolist() == book["position_id"].tolist()
    # The book holds matured bonds: their rows fail on the workers as they do here.
    assert in_process.table["error"].ne("").any() and in_process.table["error"].eq("").sum() > 1000


def test_a_running_cluster_is_reached_by_its_address(book, in_process):
    with distributed.LocalCluster(n_workers=1, processes=False, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        there = run_book(BOOK_MARKET, book, BOOK_DATE, scheduler=cluster.scheduler_address,
                         partition_size=PARTITION_SIZE)
    assert (there.run.where, there.run.workers) == (f"the cluster at {cluster.scheduler_address}", 1)
    # Without key rates: the table is the same but for their columns.
    pd.testing.assert_frame_equal(there.table, in_process.table[there.table.columns], check_exact=True)
