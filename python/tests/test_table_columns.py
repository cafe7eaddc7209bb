# SPDX-License-Identifier: GPL-3.0-or-later
# The reading of the runs' CSV tables into DataFrame columns: quoted fields, empty cells, tables
# read as one, the same columns on one thread and on several, and tables that do not parse.
import math

import numpy
import pytest

from zelkon import _zelkon

TEXT = {"chain", "name"}
INTEGER = {"count"}


def table(rows, header="chain,name,count,area"):
    return ("\r\n".join([header] + rows) + "\r\n").encode()


def test_fields_in_quotes_empty_cells_and_kinds():
    text = table(['A,"GLY, first",3,1.5', 'B,"say ""hi""\r\nthere",0,', ',,7,-0.1e-3'])
    header, columns = _zelkon._csv_columns(text, TEXT, INTEGER)
    assert header == ["chain", "name", "count", "area"]
    assert columns["chain"].tolist() == ["A", "B", ""]
    assert columns["name"].tolist() == ["GLY, first", 'say "hi"\r\nthere', ""]
    assert columns["count"].dtype == numpy.int64 and columns["count"].tolist() == [3, 0, 7]
    area = columns["area"]
    assert area.dtype == numpy.float64 and area[0] == 1.5 and math.isnan(area[1]) and area[2] == -0.1e-3


def test_tables_read_as_one_on_any_number_of_threads():
    # Enough rows for several threads, names repeating so that rows share their str.
    rows = ["%s,N%d,%d,%r" % ("AB"[k % 2], k % 7, k, k / 3.0) for k in range(9000)]
    tables = [table(rows[:5000]), table(rows[5000:])]
    one = _zelkon._csv_columns(tables, TEXT, INTEGER, threads=1)[1]
    many = _zelkon._csv_columns(tables, TEXT, INTEGER, threads=4)[1]
    for name in ("chain", "name", "count", "area"):
        assert many[name].tolist() == one[name].tolist(), name
    assert one["count"].tolist() == list(range(9000))
    assert one["area"].tolist() == [k / 3.0 for k in range(9000)]
    assert one["name"][0] is one["name"][7]
    # A count left empty in one row of the last table, which another thread reads: the column
    # holds NaN there and is float64 whichever thread met the empty cell.
    rows[8999] = "A,N0,,1.0"
    tables = [table(rows[:5000]), table(rows[5000:])]
    for threads in (1, 4):
        counts = _zelkon._csv_columns(tables, TEXT, INTEGER, threads=threads)[1]["count"]
        assert counts.dtype == numpy.float64 and math.isnan(counts[8999]) and counts[8998] == 8998, threads


BAD_TABLES = {
    "a cell that is not a number": ([table(["A,GLY,1,1.5", "B,ALA,2,1.5x"])], r'column area holds "1\.5x"'),
    "a row of other length": ([table(["A,GLY,1,1.5", "B,ALA,2"])], r"CSV row 2 has 3 fields for 4 columns"),
    "other headers": ([table(["A,GLY,1,1.5"]), table(["A,GLY,1"], "chain,name,count")], r"different headers"),
    "nothing at all": ([b""], r"without its header"),
}


@pytest.mark.parametrize("case", BAD_TABLES, ids=list(BAD_TABLES))
def test_tables_that_do_not_parse_raise_value_error(case):
    tables, message = BAD_TABLES[case]
    with pytest.raises(ValueError, match=message):
        _zelkon._csv_columns(tables, TEXT, INTEGER, threads=2)
