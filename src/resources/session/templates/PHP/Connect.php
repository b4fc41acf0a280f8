<?php
// Description: Connect to MySQL and list the rows of a table|v1
$link = mysqli_connect('localhost', 'user', 'password', 'database');
$result = mysqli_query($link, 'SELECT * FROM table_name');
while ($row = mysqli_fetch_assoc($result)) {
    print_r($row);
}
mysqli_close($link);
?>
