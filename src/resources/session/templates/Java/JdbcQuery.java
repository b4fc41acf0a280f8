// Description: Read the rows of a table through JDBC|v1
import java.sql.*;

public class JdbcQuery {
    public static void main(String[] args) throws SQLException {
        try (Connection c = DriverManager.getConnection("jdbc:mysql://localhost/database", "user", "password");
             Statement s = c.createStatement();
             ResultSet r = s.executeQuery("SELECT * FROM table_name")) {
            while (r.next())
                System.out.println(r.getString(1));
        }
    }
}
